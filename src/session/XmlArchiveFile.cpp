#include "XmlArchiveFile.h"

#include <filesystem>
#include <sstream>

#include "XmlNesting.h"

namespace XmlArchiveFile
{
ReadResult read (const juce::File& file, std::string& text, juce::String& reason)
{
    // Only a path with nothing there is missing: a file that cannot be opened is the user's file all
    // the same, and must not be written over as if it were not there.
    std::error_code error;
    const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
    if (status.type() == std::filesystem::file_type::not_found)
        return ReadResult::missing;

    // Opening a pipe or a device for reading could wait for ever.
    if (error || status.type() != std::filesystem::file_type::regular)
    {
        reason = "not a file";
        return ReadResult::refused;
    }

    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        reason = "cannot be opened (" + in.getStatus().getErrorMessage() + ")";
        return ReadResult::refused;
    }

    const auto length = in.getTotalLength();
    if (length > maxFileBytes)
    {
        reason = "larger than " + juce::String (maxFileBytes) + " bytes";
        return ReadResult::refused;
    }

    text.resize ((size_t) length);
    if (length > 0 && in.read (text.data(), (int) length) != (int) length)
    {
        reason = "cannot be read whole";
        return ReadResult::refused;
    }

    if (! isXmlNestingWithin (text.data(), text.size(), maxElementDepth))
    {
        reason = "elements nested deeper than " + juce::String (maxElementDepth);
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

bool setAside (const juce::File& file)
{
    // A rename: instant for a file of any size, and all or nothing.
    if (file.isDirectory() || ! (file.exists() || file.isSymbolicLink()))
        return false;

    return file.moveFileTo (file.getSiblingFile (file.getFileName() + ".damaged"));
}

void logFailure (const juce::File& file, const juce::String& reason)
{
    juce::Logger::writeToLog ("Cannot load " + file.getFullPathName() + ": " + reason);
}

ReadResult load (const juce::File& file, const std::function<void (std::istream&)>& parse)
{
    std::string text;
    juce::String reason;
    const auto result = read (file, text, reason);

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
            reason = e.what();
        }
    }

    const bool aside = setAside (file);
    logFailure (file, reason + (aside ? "; kept as " + file.getFileName() + ".damaged" : juce::String ("; it could not be set aside")));
    return ReadResult::refused;
}
} // namespace XmlArchiveFile
