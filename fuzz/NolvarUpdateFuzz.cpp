// Any bytes as a Nolvar kit's 'U' reply, as its 8-byte block answers, and as the archive the kit
// updater looks its board images up in. Each reply lies in a buffer of exactly its size; a reader
// answers only for bytes it was given, and an image found is a non-empty entry within the bound.

#include <firmware/FirmwareArchiveEntry.h>
#include <firmware/NolvarFirmwareUpdater.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> reply (data, data + std::min<std::size_t> (size, 16));
    if (const auto version = NolvarFirmwareUpdater::versionFromReply (reply.data(), reply.size()))
        if (reply.size() < 6 || version->major != reply[3] || version->minor != (reply[2] >> 4) || version->patch != (reply[2] & 0x0F))
            std::abort();

    const std::vector<std::uint8_t> answer (data, data + std::min<std::size_t> (size, NolvarFirmwareUpdater::blockAnswerBytes));
    const auto read = NolvarFirmwareUpdater::readBlockAnswer (answer.data(), answer.size());
    if (read.kind != NolvarFirmwareUpdater::BlockAnswer::other && answer.size() < NolvarFirmwareUpdater::blockAnswerBytes)
        std::abort();

    const std::vector<std::uint8_t> archive (data, data + size);
    for (const auto* board : { "nolvar_tx", "nolvar_rx", "nolvar_crx", "nolvar_camrx" })
        if (const auto image = NolvarFirmwareUpdater::findBoardImage (archive.data(), archive.size(), board))
            if (image->getSize() == 0 || static_cast<std::int64_t> (image->getSize()) > maxArchiveEntryBytes)
                std::abort();
    return 0;
}
