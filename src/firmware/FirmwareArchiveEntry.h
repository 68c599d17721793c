#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

/** The largest archive entry that is read whole: far above any unit's image (the HEX text of a 1 MiB
    flash is under 3 MiB). */
inline constexpr std::int64_t maxArchiveEntryBytes = 16 * 1024 * 1024;

/** A stream over the first entry of archive, in archive order, whose file name contains every one of
    nameParts (case-sensitive); an empty list takes the first entry. Null when the archive has no
    entries or none matches. Compressed entries are decompressed by the stream as it is read. The
    archive must have passed the ZIP family check (checkZipFirmwareArchive) and outlive the stream. */
std::unique_ptr<juce::InputStream> findArchiveEntry (juce::ZipFile& archive, const juce::StringArray& nameParts);

/** The whole entry, when it is at most limit bytes: the size it announces is checked before anything
    is read, and reading stops past the limit (a stream may hold more than it announced). Nothing when
    it is longer. */
std::optional<juce::MemoryBlock> readArchiveEntry (juce::InputStream& entry, std::int64_t limit = maxArchiveEntryBytes);
