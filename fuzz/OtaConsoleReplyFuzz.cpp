// Any bytes as the OTA microphone's acknowledgement reports and as a console's answers to 'V': each
// report lies in a buffer of exactly its length (every length up to a whole report), a reader answers
// only for bytes it was given, and a volume id names a drive only when it is that drive's serial as
// eight hexadecimal digits.

#include <firmware/Dravel2FirmwareUpdater.h>
#include <firmware/OtaFirmwareUpdater.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
std::uint32_t littleEndian32 (const std::uint8_t* bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t> (bytes[i]) << (8 * i);
    return value;
}

void checkAcknowledgement (const std::vector<std::uint8_t>& report)
{
    const auto count = OtaFirmwareUpdater::acknowledgedCount (report.data(), report.size());
    if (count && (report.size() < 10 || report[0] != 'C' || *count != littleEndian32 (report.data() + 6)))
        std::abort();
}

void checkVolumeReply (const std::vector<std::uint8_t>& reply, std::uint32_t serial)
{
    if (Dravel2FirmwareUpdater::isValidVolumeReply (reply.data(), reply.size())
        && (reply.size() < 11 || reply[0] != 'A' || std::all_of (reply.begin() + 3, reply.begin() + 11, [] (auto b) { return b == 0; })))
        std::abort();

    const auto id = Dravel2FirmwareUpdater::volumeIdOf (reply.data(), reply.size());
    if (id.containsChar ('-') || id.getNumBytesAsUTF8() > 9 * 4)
        std::abort();

    const auto drive = juce::String::formatted ("%08X", serial);
    if (Dravel2FirmwareUpdater::volumeIdMatches (id, serial) && ! id.equalsIgnoreCase (drive))
        std::abort();
    if (! Dravel2FirmwareUpdater::volumeIdMatches (drive, serial) || ! Dravel2FirmwareUpdater::volumeIdMatches (drive.toLowerCase(), serial))
        std::abort();
    if (Dravel2FirmwareUpdater::volumeIdMatches ({}, serial) || Dravel2FirmwareUpdater::volumeIdMatches (drive.substring (1), serial))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto serial = size >= 4 ? littleEndian32 (data + size - 4) : 0x1A2B3C4Du;
    for (std::size_t length = 0; length <= std::min<std::size_t> (size, Dravel2FirmwareUpdater::commandBytes); ++length)
    {
        const std::vector<std::uint8_t> report (data, data + length);
        if (length <= OtaFirmwareUpdater::acknowledgementBytes)
            checkAcknowledgement (report);
        checkVolumeReply (report, serial);
    }
    return 0;
}
