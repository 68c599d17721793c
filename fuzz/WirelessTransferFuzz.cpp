// Any bytes as a firmware archive and as the wireless units' answers: an archive that passes the ZIP
// family check is searched for entries by name and the entry found is read within its bound; the same
// bytes, at every length up to a report's, are read as flow-control, completion and page answers. The
// input lies in a buffer of exactly its size: no reader goes past it, and no entry read goes past the
// limit it is given.
#include <firmware/FirmwareArchiveEntry.h>
#include <firmware/WirelessTransferReports.h>
#include <firmware/catalogue/FirmwareFamily.h>

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
void readAsReports (const std::uint8_t* data, std::size_t size)
{
    using namespace WirelessTransfer;
    for (std::size_t length = 0; length <= std::min (size, loaderReportBytes); ++length)
    {
        const std::vector<std::uint8_t> report (data, data + length);
        if (const auto flow = readCreditReport (report.data(), length))
        {
            if (length < 14)
                std::abort();
            if (const auto credit = creditFor (*flow, flow->written, flow->region); credit && *credit != creditHeadroom)
                std::abort(); // nothing written behind: the whole headroom
        }
        (void) isLoaderCompletion (report.data(), length, std::nullopt, std::nullopt);
        if (isLoaderCompletion (report.data(), length, std::uint8_t { 'P' }, 0x08000000u) && length < 6)
            std::abort();
        const auto answer = readPageAnswer (report.data(), std::min (length, pageAnswerBytes));
        if (answer.kind == PageAnswer::Kind::taken && length < 6)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    readAsReports (data, size);

    const std::vector<std::uint8_t> bytes (data, data + size);
    juce::MemoryInputStream check (bytes.data(), bytes.size(), false);
    if (! checkZipFirmwareArchive (check))
        return 0;

    juce::ZipFile archive (new juce::MemoryInputStream (bytes.data(), bytes.size(), false), true);
    constexpr std::int64_t limit = 1 << 20;
    for (const auto& parts : { juce::StringArray(), juce::StringArray { "Tx" }, juce::StringArray { "App", ".bin" } })
    {
        const auto entry = findArchiveEntry (archive, parts);
        if (entry == nullptr)
            continue;
        if (const auto read = readArchiveEntry (*entry, limit); read && static_cast<std::int64_t> (read->getSize()) > limit)
            std::abort();
    }
    return 0;
}
