#include "RecordingMetaFile.h"

#include "ExportMetadata.h"

#include <iomanip>
#include <sstream>

namespace
{
constexpr juce::int64 maxMetaFileSize = 1 << 20;

juce::String floatText (float value)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::setprecision (17) << value;
    return out.str();
}

bool parseUnsigned (const juce::String& text, juce::uint64 limit, juce::uint64& out)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789") || t.length() > 20)
        return false;
    out = (juce::uint64) t.getLargeIntValue();
    return out <= limit;
}
} // namespace

bool saveRecordingMeta (const PodcastsContent::Item& item, juce::String path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;

    juce::XmlElement root ("cereal");
    auto* entry = root.createNewChildElement ("value0");
    auto add = [entry] (const char* key, const juce::String& text) { entry->createNewChildElement (key)->addTextElement (text); };

    add ("version", "0");
    add ("uid", juce::String (item.uid));
    add ("name", item.name);
    add ("path", item.path);
    add ("colour", juce::String (item.colour));
    add ("duration", floatText (item.duration));
    add ("multichannel", item.multichannel ? "true" : "false");
    add ("creation", juce::String (item.creation));

    juce::XmlElement::TextFormat format;
    format.customEncoding = "utf-8";
    // writeTo goes through a temporary file that replaces the target only once it is complete.
    return root.writeTo (juce::File (path), format);
}

bool loadRecordingMeta (PodcastsContent::Item& item, juce::String path)
{
    item = {};

    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    if (! file.existsAsFile() || file.getSize() > maxMetaFileSize)
        return false;

    const auto text = file.loadFileAsString();
    if (! isXmlSafeToParse (text, 16))
        return false;

    auto root = juce::parseXML (text);
    auto* entry = root != nullptr && root->hasTagName ("cereal") ? root->getChildByName ("value0") : nullptr;
    if (entry == nullptr)
        return false;

    auto value = [entry] (const char* key, bool& present) {
        auto* child = entry->getChildByName (key);
        present = present && child != nullptr;
        return child != nullptr ? child->getAllSubText() : juce::String();
    };

    bool ok = true;
    PodcastsContent::Item read;
    juce::uint64 number = 0;
    value ("version", ok);
    ok = ok && parseUnsigned (value ("uid", ok), 0xffffffffu, number);
    read.uid = (juce::uint32) number;
    read.name = value ("name", ok);
    read.path = value ("path", ok);
    ok = ok && parseUnsigned (value ("colour", ok), 0xffffffffu, number);
    read.colour = (juce::uint32) number;
    const auto duration = value ("duration", ok).trim();
    ok = ok && duration.isNotEmpty() && duration.containsOnly ("0123456789.eE+-");
    read.duration = duration.getFloatValue();
    const auto multichannel = value ("multichannel", ok).trim();
    ok = ok && (multichannel == "true" || multichannel == "false");
    read.multichannel = multichannel == "true";
    const auto creation = value ("creation", ok).trim();
    ok = ok && creation.isNotEmpty() && creation.trimCharactersAtStart ("-").containsOnly ("0123456789");
    read.creation = creation.getLargeIntValue();

    if (! ok)
        return false;

    item = read;
    return true;
}

juce::String getStereoMixRecordingName()
{
    return juce::translate ("STEREO_MIX_RECORDING_NAME");
}
