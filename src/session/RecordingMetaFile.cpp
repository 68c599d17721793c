/*
 * Writes a recording's entry as an XML archive and reads it back. Saving builds the whole text in
 * memory first, so an exception while building it leaves the file on disk untouched. Loading fills
 * a separate Item and hands it over only after a complete read. Both functions must agree on
 * element names and value types.
 */
#include "RecordingMetaFile.h"

#include "XmlArchiveFile.h"
#include "XmlArchiveNodes.h"

#include <sstream>

using namespace XmlArchiveNodes;

bool saveRecordingMeta (const PodcastsContent::Item& item, juce::String path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;

    std::ostringstream text;
    try
    {
        // Must be destroyed before text is read: cereal puts out the XML in the archive's
        // destructor, which runs at the end of this try block.
        cereal::XMLOutputArchive ar (text, outputOptions());
        writeNode (ar, nullptr, [&] {
            write (ar, "version", std::int32_t { 0 });
            write (ar, "uid", std::uint32_t { item.uid });
            write (ar, "name", std::string (item.name.toRawUTF8()));
            write (ar, "path", std::string (item.path.toRawUTF8()));
            write (ar, "colour", std::uint32_t { item.colour });
            write (ar, "duration", item.duration);
            write (ar, "multichannel", item.multichannel);
            write (ar, "creation", std::int64_t { item.creation });
        });
    }
    catch (const std::exception&)
    {
        return false;
    }

    return XmlArchiveFile::writeAtomically (juce::File (path), text.str());
}

bool loadRecordingMeta (PodcastsContent::Item& item, juce::String path)
{
    // Reset first, so a failed load leaves a default entry and not the caller's old values.
    item = {};

    if (! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);

    PodcastsContent::Item loaded;
    if (XmlArchiveFile::load (file, [&loaded] (std::istream& in) {
        cereal::XMLInputArchive ar (in);
        std::int32_t version = 0;   // read and not used: every version holds the same entry
        std::uint32_t uid = 0, colour = 0;
        std::int64_t creation = 0;
        std::string name, filePath;

        const bool present = readNextNode (ar, [&] {
            read (ar, "version", version);
            read (ar, "uid", uid);
            read (ar, "name", name);
            read (ar, "path", filePath);
            read (ar, "colour", colour);
            read (ar, "duration", loaded.duration);
            read (ar, "multichannel", loaded.multichannel);
            read (ar, "creation", creation);
        });
        // Thrown so that an empty root does not pass for an entry with default values.
        if (! present)
            throw MissingElement ("empty root");

        // The reader took both texts only in strict UTF-8.
        loaded.uid = uid;
        // The byte count is passed, so the length comes from the string and not from a search for
        // a terminator.
        loaded.name = juce::String::fromUTF8 (name.data(), (int) name.size());
        loaded.path = juce::String::fromUTF8 (filePath.data(), (int) filePath.size());
        loaded.colour = colour;
        loaded.creation = creation;
    }) != XmlArchiveFile::ReadResult::read)
        return false;

    item = loaded;
    return true;
}

juce::String getStereoMixRecordingName()
{
    // Follows the translation in force, so the file that rescan looks for depends on the language.
    return juce::translate ("STEREO_MIX_RECORDING_NAME");
}
