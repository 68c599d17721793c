#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <istream>
#include <string>

/** Reading and writing of the program's own XML files (session, pads, recording metadata): bounded
    reads before any parser sees the bytes, atomic replacement on save, and a file that failed to load
    set aside beside it. Message thread. */
namespace XmlArchiveFile
{
constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;   // far above any file the program writes
constexpr int maxElementDepth = 64;

enum class ReadResult
{
    read,      // the whole text is in the string
    missing,   // nothing at the path
    refused    // not a file, unreadable, too large or too deeply nested; logged with the file's name
};

/** Reads the whole file within the bounds above; a refusal says why in reason. */
ReadResult read (const juce::File& file, std::string& text, juce::String& reason);

/** Replaces target with text: written to a temporary file in the same folder, flushed to disk and
    renamed over the target, so that a crash or a failure at any moment leaves the old file or the
    new one whole. False when any step fails; the target is then as it was. */
bool writeAtomically (const juce::File& target, const std::string& text);

/** Renames a file that failed to load to "<name>.damaged" beside it (replacing an older one), whatever
    its size, so that no save can replace it; a folder stays where it is. True when it was moved. */
bool setAside (const juce::File& file);

/** One log line naming the file and what was wrong with it. */
void logFailure (const juce::File& file, const juce::String& reason);

/** Reads file within the bounds and hands its text to parse, which throws on a document it cannot
    take: read once parse returned; missing as read says, nothing else done; refused for a refused file
    or a parse that threw, with one log line, the file set aside when it can be (a file still at the
    path after a refusal could not be). Nothing is thrown. */
ReadResult load (const juce::File& file, const std::function<void (std::istream&)>& parse);
} // namespace XmlArchiveFile
