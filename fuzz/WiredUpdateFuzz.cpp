// Any bytes as a wired device's replies in a firmware update, and as a firmware image for the wired
// updater's layout reader. The replies lie in a buffer of exactly their size, cut to the bytes the
// updater keeps of a reply; the image is the whole input. Nothing reads past its bytes, a reader
// answers only for what it was given, and the image stream is left at its start.

#include <firmware/WiredFirmwareImage.h>
#include <firmware/WiredUpdateReply.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> input (data, data + size);

    const auto kept = std::min (size, WiredUpdateReply::size);
    const std::vector<std::uint8_t> reply (input.begin(), input.begin() + static_cast<std::ptrdiff_t> (kept));
    const std::uint8_t letters[] { 'I', 'W', 'E', 'P', 'U', 'R' };
    for (const auto letter : letters)
    {
        const auto status = WiredUpdateReply::statusOf (letter, reply.data(), reply.size());
        if (status && (reply.size() < 2 || reply[0] != letter || *status != reply[1]))
            std::abort();
        if (WiredUpdateReply::isAccepted (letter, reply.data(), reply.size()) != (status == WiredUpdateReply::accepted))
            std::abort();
    }
    if (const auto query = WiredUpdateReply::readQuery (reply.data(), reply.size()))
        if (reply.size() < 8 || query->blockLength != (reply[4] | reply[5] << 8))
            std::abort();

    juce::MemoryInputStream image (input.data(), input.size(), false);
    const auto layout = WiredFirmwareImage::read (image);
    if (image.getPosition() != 0)
        std::abort();
    if (layout && (layout->length != size || size < static_cast<std::size_t> (WiredFirmwareImage::minimumLength)))
        std::abort();
    return 0;
}
