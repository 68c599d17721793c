/*
 * Finds an archive entry by parts of its name and reads an entry into memory up to a size limit.
 */
#include "FirmwareArchiveEntry.h"

#include <array>

std::unique_ptr<juce::InputStream> findArchiveEntry (juce::ZipFile& archive, const juce::StringArray& nameParts)
{
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);
        if (entry == nullptr)
            continue;

        bool matches = true;
        // Every part must occur somewhere in the name, in the same letter case; the first such
        // entry wins, and an empty list matches the first entry.
        for (const auto& part : nameParts)
            matches = matches && entry->filename.contains (part);

        if (matches)
            return std::unique_ptr<juce::InputStream> (archive.createStreamForEntry (i));
    }
    return nullptr;
}

std::optional<juce::MemoryBlock> readArchiveEntry (juce::InputStream& entry, std::int64_t limit)
{
    if (limit < 0 || entry.getTotalLength() > limit)
        return std::nullopt;

    juce::MemoryBlock bytes;
    std::array<char, 65536> chunk {};
    for (;;)
    {
        // Allows one byte more than the limit, as proof of excess: with limit 10, an eleventh byte
        // gives nullopt, whatever length the stream stated.
        const auto room = limit + 1 - static_cast<std::int64_t> (bytes.getSize());
        const auto got = entry.read (chunk.data(), static_cast<int> (std::min<std::int64_t> (room, static_cast<std::int64_t> (chunk.size()))));
        if (got <= 0)
            break;
        bytes.append (chunk.data(), static_cast<std::size_t> (got));
        if (static_cast<std::int64_t> (bytes.getSize()) > limit)
            return std::nullopt;
    }
    return bytes;
}
