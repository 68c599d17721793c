/*
 * Stores the default sink and source names as JSON and, at a later start, puts them back where the
 * server still names one of the program's nodes. write replaces the file, read accepts it only
 * when it has the full expected shape, and recover joins read, the server writes and the removal.
 * The file itself is the only state, so what recover does depends on what an earlier run left on
 * disk.
 */
#include "DefaultDevicesRecord.h"

#include <session/XmlArchiveFile.h>

namespace
{
const juce::Identifier sinkKey ("sink");
const juce::Identifier sourceKey ("source");

/** A name from the record; one of our own nodes there was never the user's choice. */
juce::String userNameOf (const juce::var& value)
{
    const auto name = value.toString();
    // An own node's name turns into an empty one, which stands for no configured default, so
    // recover cannot set a default back to such a node.
    return platform::audio::PipeWireDefaultDevices::isOwnNode (name) ? juce::String() : name;
}
} // namespace

DefaultDevicesRecord::DefaultDevicesRecord (juce::File f) : file (std::move (f))
{
}

bool DefaultDevicesRecord::write (const Defaults& defaults) const
{
    // The var made below takes ownership of this reference-counted object, so it is not deleted
    // here.
    auto* object = new juce::DynamicObject();
    object->setProperty (sinkKey, defaults.sink);
    object->setProperty (sourceKey, defaults.source);
    const auto text = juce::JSON::toString (juce::var (object), true) + "\n";

    if (! file.getParentDirectory().isDirectory() && ! file.getParentDirectory().createDirectory())
        return false;
    return XmlArchiveFile::writeAtomically (file, text.toStdString());
}

std::optional<DefaultDevicesRecord::Defaults> DefaultDevicesRecord::read() const
{
    if (! file.existsAsFile())
        return std::nullopt;

    // The size is checked before loading, so an oversized file is never read into memory.
    if (file.getSize() > maxFileBytes)
    {
        juce::Logger::writeToLog ("The default devices record is too large to be ours: " + file.getFullPathName());
        return std::nullopt;
    }

    const auto parsed = juce::JSON::parse (file.loadFileAsString());
    const auto* object = parsed.getDynamicObject();
    // Both names must be present and be strings, or the whole record is refused; an empty string
    // passes.
    if (object == nullptr || ! object->hasProperty (sinkKey) || ! object->hasProperty (sourceKey)
        || ! (object->getProperty (sinkKey).isString() && object->getProperty (sourceKey).isString()))
    {
        juce::Logger::writeToLog ("The default devices record is not readable: " + file.getFullPathName());
        return std::nullopt;
    }

    return Defaults { userNameOf (object->getProperty (sinkKey)), userNameOf (object->getProperty (sourceKey)) };
}

void DefaultDevicesRecord::remove() const
{
    file.deleteFile();
}

bool DefaultDevicesRecord::recover (platform::audio::PipeWireDefaultDevices& defaults) const
{
    if (! file.existsAsFile())
        return false;

    const auto record = read();
    if (! record.has_value())
    {
        // Removing an unreadable record keeps the next start from meeting it again.
        remove();
        return false;
    }

    using platform::audio::DataFlow;
    bool given = true;
    // setConfigured stands before given in the && so that a failed sink write does not skip the
    // source: if only the sink fails, the source is still given back and the record stays.
    for (const auto& [flow, name] : { std::pair { DataFlow::render, record->sink }, std::pair { DataFlow::capture, record->source } })
        if (platform::audio::PipeWireDefaultDevices::isOwnNode (defaults.getConfigured (flow)))
            given = defaults.setConfigured (flow, name) && given;

    // Kept for the next start when the server did not take a write.
    if (! given)
        return false;

    // This is also reached when neither default named an own node: nothing was written, given is
    // still true, and the record has served its purpose.
    juce::Logger::writeToLog ("Audio: the default devices of a run that did not shut down are given back");
    remove();
    return true;
}
