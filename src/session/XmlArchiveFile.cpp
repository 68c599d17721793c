#include "XmlArchiveFile.h"

#include <sstream>

#include "XmlNesting.h"

namespace XmlArchiveFile
{
ReadResult read (const juce::File& file, std::string& text)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || file.isDirectory())
        return ReadResult::missing;

    const auto length = in.getTotalLength();
    if (length > maxFileBytes)
    {
        logFailure (file, "larger than " + juce::String (maxFileBytes) + " bytes");
        return ReadResult::refused;
    }

    text.resize ((size_t) length);
    if (length > 0 && in.read (text.data(), (int) length) != (int) length)
    {
        logFailure (file, "cannot be read whole");
        return ReadResult::refused;
    }

    if (! isXmlNestingWithin (text.data(), text.size(), maxElementDepth))
    {
        logFailure (file, "elements nested deeper than " + juce::String (maxElementDepth));
        return ReadResult::refused;
    }

    return ReadResult::read;
}

bool writeAtomically (const juce::File& target, const std::string& text)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    // Hidden and in the same folder: the rename stays on one file system, and a temporary file that
    // a crash leaves behind is never taken for the file itself.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        if (! out.write (text.data(), text.size()))
            return false;
        out.flush();   // also syncs the file to disk
        if (out.getStatus().failed())
            return false;
    }

    return temporary.getFile().getSize() == (juce::int64) text.size() && temporary.overwriteTargetFileWithTemporary();
}

void keepDamagedCopy (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxFileBytes)
        return;

    const auto copy = file.getSiblingFile (file.getFileName() + ".damaged");
    if (! file.copyFileTo (copy))
        logFailure (file, "no copy could be kept as " + copy.getFileName());
}

void logFailure (const juce::File& file, const juce::String& reason)
{
    juce::Logger::writeToLog ("Cannot load " + file.getFullPathName() + ": " + reason);
}
ReadResult load (const juce::File& file, const std::function<void (std::istream&)>& parse)
{
    std::string text;
    const auto result = read (file, text);
    if (result == ReadResult::missing)
        return result;

    if (result == ReadResult::read)
    {
        try
        {
            std::istringstream in (std::move (text));
            parse (in);
            return ReadResult::read;
        }
        catch (const std::exception& e)
        {
            logFailure (file, e.what());
        }
    }

    keepDamagedCopy (file);
    return ReadResult::refused;
}
} // namespace XmlArchiveFile
