/*
 * Stores the mixer session as XML through cereal archives and reads it back. Saving builds the
 * whole text in memory and then replaces the file in one step; loading fills a separate record and
 * hands it over only when the reading succeeded. The write and read helpers mirror each other
 * element by element, so a change to one side needs the same change on the other. Version numbers
 * in the session and in each channel decide what is refused and how many sends are expected. The
 * device cache stands last because its reading may stop partway.
 */
#include "SessionFile.h"

#include "XmlArchiveFile.h"
#include "XmlArchiveNodes.h"

#include <sstream>

using namespace XmlArchiveNodes;
using Archive = cereal::XMLOutputArchive;
using InArchive = cereal::XMLInputArchive;

namespace
{
/** The format's rejection of files older than version 3. */
struct DeprecatedVersion : cereal::Exception
{
    DeprecatedVersion() : cereal::Exception ("Deprecated session version") {}
};

//==============================================================================
void writeUid (Archive& ar, const char* name, const ChannelUID& uid)
{
    // Opens the named node itself, while readUid expects its caller to have opened it. The name is
    // "uid" in a channel and "key" in the device cache.
    writeNode (ar, name, [&] {
        writeNode (ar, "sessionUID", [&] {
            write (ar, "uid.commsUID", uid.uid.deviceId);
            write (ar, "uid.type", uid.uid.kind);
        });
        write (ar, "inputChannelBitmap", uid.inputChannelBitmap);
    });
}

// Writes into a node the caller has opened, which lets device channels, virtual channels and the
// sounds channel share one layout.
void writeChannelFields (Archive& ar, const SessionData::ChannelData& c)
{
    write (ar, "version", c.version);
    writeUid (ar, "uid", c.uid);
    write (ar, "name", c.name);
    write (ar, "stereo", c.stereo);
    write (ar, "inputLevelDB", c.inputLevelDB);
    write (ar, "solo", c.solo);
    write (ar, "colour", c.colour);
    write (ar, "position", c.position);
    writeNode (ar, "mixes", [&] {
        // Records older than version 2 know eight mixes.
        const size_t count = c.version >= 2 ? c.mixes.size() : c.mixes.size() - 1;
        // A send's node carries no name, so its place in the list alone tells which mix it belongs
        // to. A version 1 record writes mixes[0] to mixes[7].
        for (size_t i = 0; i < count; ++i)
            writeNode (ar, nullptr, [&] {
                write (ar, "outputLevelDB", c.mixes[i].outputLevelDB);
                write (ar, "mute", c.mixes[i].mute);
                write (ar, "disabled", c.mixes[i].disabled);
                write (ar, "link", c.mixes[i].link);
            });
    });
}

void writeEnabled (Archive& ar, const char* name, bool enabled)
{
    // Of the block only this flag goes out; its other parameters have their defaults after a load.
    writeNode (ar, name, [&] { write (ar, "params.enabled", enabled); });
}

void writeDeviceChannel (Archive& ar, const SessionData::AudioDeviceChannelData& d)
{
    writeNode (ar, nullptr, [&] {
        // The channel part goes straight into the device's node, without a node of its own, as
        // readDeviceChannel expects.
        writeChannelFields (ar, d);
        write (ar, "product", d.product);
        write (ar, "sn", d.sn);
        write (ar, "pad", d.pad);
        write (ar, "hpf", d.hpf);
        write (ar, "hfBoost", d.hfBoost);
        write (ar, "gainAssist", d.gainAssist);
        write (ar, "fwVersion", d.fwVersion);
        writeEnabled (ar, "compressor", d.compressor.enabled);
        writeEnabled (ar, "noiseGate", d.noiseGate.enabled);
        writeEnabled (ar, "veylaExciter", d.veylaExciter.enabled);
        writeEnabled (ar, "dunmor", d.dunmor.enabled);
        write (ar, "isNonTalmirDevice", d.isNonTalmirDevice);
        write (ar, "numDeviceChannels", d.numDeviceChannels);
        write (ar, "numDeviceOutputChannels", d.numDeviceOutputChannels);
        write (ar, "nonTalmirDeviceUID", d.nonTalmirDeviceUID);
        write (ar, "nonTalmirDeviceName", d.nonTalmirDeviceName);
        write (ar, "nonTalmirChannelsMask", d.nonTalmirChannelsMask);
        write (ar, "headphoneIndex", d.headphoneIndex);
    });
}

void writeSession (Archive& ar, const SessionData& data)
{
    writeNode (ar, nullptr, [&] {
        // Goes out as the record holds it, not as currentVersion; readSession refuses a file where
        // it is below 3.
        write (ar, "version", data.version);
        writeNode (ar, "audioDevices", [&] {
            writeDynamicSize (ar, data.audioDevices.size());
            for (const auto& d : data.audioDevices)
                writeDeviceChannel (ar, d);
        });
        writeNode (ar, "virtualDevices", [&] {
            writeDynamicSize (ar, data.virtualDevices.size());
            for (const auto& c : data.virtualDevices)
                writeNode (ar, nullptr, [&] { writeChannelFields (ar, c); });
        });
        writeNode (ar, "sounds", [&] { writeChannelFields (ar, data.sounds); });
        write (ar, "numTotalRecordings", data.numTotalRecordings);
        write (ar, "headphoneMute", data.headphoneMute);
        write (ar, "monitorMute", data.monitorMute);
        // Must stay the last element: readCachedDevices may stop in the middle of the list, after
        // which nothing more can be read from the archive.
        writeNode (ar, "cachedDevices", [&] {
            writeDynamicSize (ar, data.cachedDevices.size());
            for (const auto& entry : data.cachedDevices)
                writeNode (ar, nullptr, [&] {
                    const auto& uid = entry.first;
                    const auto& cached = entry.second;
                    writeUid (ar, "key", uid);
                    writeNode (ar, "value", [&] {
                        write (ar, "compressorOn", cached.compressorOn);
                        write (ar, "noiseGateOn", cached.noiseGateOn);
                        write (ar, "veylaExciterOn", cached.veylaExciterOn);
                        write (ar, "dunmorOn", cached.dunmorOn);
                    });
                });
        });
    });
}

//==============================================================================
void readUid (InArchive& ar, ChannelUID& uid)
{
    readNode (ar, "sessionUID", [&] {
        read (ar, "uid.commsUID", uid.uid.deviceId);
        read (ar, "uid.type", uid.uid.kind);
    });
    read (ar, "inputChannelBitmap", uid.inputChannelBitmap);
}

void readChannelFields (InArchive& ar, SessionData::ChannelData& c)
{
    // A fresh record starts at version 2, so without this zero an unversioned channel would be
    // asked for nine mixes and fail the load. With it, count becomes 8 and mixes[8] keeps 0 dB,
    // unmuted, enabled and linked.
    c.version = 0;   // absent in files that predate channel versions
    readOptional (ar, "version", c.version);
    readNode (ar, "uid", [&] { readUid (ar, c.uid); });
    read (ar, "name", c.name);
    read (ar, "stereo", c.stereo);
    read (ar, "inputLevelDB", c.inputLevelDB);
    read (ar, "solo", c.solo);
    read (ar, "colour", c.colour);
    read (ar, "position", c.position);
    readNode (ar, "mixes", [&] {
        // Before version 2 a channel had eight mixes; the ninth keeps its defaults.
        const size_t count = c.version >= 2 ? c.mixes.size() : c.mixes.size() - 1;
        for (size_t i = 0; i < count; ++i)
        {
            auto& mix = c.mixes[i];
            const bool present = readNextNode (ar, [&] {
                read (ar, "outputLevelDB", mix.outputLevelDB);
                read (ar, "mute", mix.mute);
                read (ar, "disabled", mix.disabled);
                read (ar, "link", mix.link);
            });
            // Fails the load of the whole session, since neither readEntries nor readSession
            // catches it.
            if (! present)
                throw MissingElement ("fewer mixes than the channel needs");
        }
    });
}

void readEnabled (InArchive& ar, const char* name, bool& enabled)
{
    readNode (ar, name, [&] { read (ar, "params.enabled", enabled); });
}

void readDeviceChannel (InArchive& ar, SessionData::AudioDeviceChannelData& d)
{
    readChannelFields (ar, d);
    read (ar, "product", d.product);
    read (ar, "sn", d.sn);
    read (ar, "pad", d.pad);
    read (ar, "hpf", d.hpf);
    read (ar, "hfBoost", d.hfBoost);
    d.gainAssist = 2;   // files written before gain assist existed
    readOptional (ar, "gainAssist", d.gainAssist);
    read (ar, "fwVersion", d.fwVersion);
    readEnabled (ar, "compressor", d.compressor.enabled);
    readEnabled (ar, "noiseGate", d.noiseGate.enabled);
    readEnabled (ar, "veylaExciter", d.veylaExciter.enabled);
    readEnabled (ar, "dunmor", d.dunmor.enabled);
    read (ar, "isNonTalmirDevice", d.isNonTalmirDevice);
    read (ar, "numDeviceChannels", d.numDeviceChannels);
    read (ar, "numDeviceOutputChannels", d.numDeviceOutputChannels);
    read (ar, "nonTalmirDeviceUID", d.nonTalmirDeviceUID);
    read (ar, "nonTalmirDeviceName", d.nonTalmirDeviceName);
    read (ar, "nonTalmirChannelsMask", d.nonTalmirChannelsMask);
    read (ar, "headphoneIndex", d.headphoneIndex);
}

// Reads children into fresh entries until none is left, so an empty list gives an empty vector. An
// entry joins the vector only once it is read whole. An exception from readEntry passes on to the
// caller and ends the load, where readCachedDevices would keep the entries it already has.
template <typename Entry, typename ReadEntry>
void readEntries (InArchive& ar, const char* name, std::vector<Entry>& entries, ReadEntry&& readEntry)
{
    readNode (ar, name, [&] {
        entries.clear();
        for (;;)
        {
            Entry entry;
            if (! readNextNode (ar, [&] { readEntry (entry); }))
                break;
            entries.push_back (std::move (entry));
        }
    });
}

/** The device cache is read last and may be cut short: an entry that lacks an element ends it, and
    the entries before it stay. The archive is left mid-element then; nothing reads it afterwards. */
void readCachedDevices (InArchive& ar, std::map<ChannelUID, CachedDevice>& cache)
{
    // setNextName makes startNode look for a child of this name. cereal throws when there is none,
    // and the map then stays as it came, so a file without the cache still loads.
    ar.setNextName ("cachedDevices");
    try
    {
        ar.startNode();
    }
    catch (const cereal::Exception&)
    {
        return;
    }

    cache.clear();
    try
    {
        for (;;)
        {
            // Declared anew on each turn, so no switch carries over from one device to the next.
            ChannelUID uid;
            CachedDevice cached;
            // If the third of three entries lacks "dunmorOn", the exception leaves the loop before
            // emplace and the first two entries remain. Only MissingElement is caught below; an
            // exception of another type still ends the load.
            const bool present = readNextNode (ar, [&] {
                readNode (ar, "key", [&] { readUid (ar, uid); });
                readNode (ar, "value", [&] {
                    read (ar, "compressorOn", cached.compressorOn);
                    read (ar, "noiseGateOn", cached.noiseGateOn);
                    read (ar, "veylaExciterOn", cached.veylaExciterOn);
                    read (ar, "dunmorOn", cached.dunmorOn);
                });
            });
            if (! present)
                break;
            // emplace keeps the first entry when the same key comes twice.
            cache.emplace (uid, cached);
        }
    }
    catch (const MissingElement&)
    {
    }
}

void readSession (InArchive& ar, SessionData& data)
{
    // The name is null when the root has no child, and startNode below needs one to enter.
    if (ar.getNodeName() == nullptr)
        throw MissingElement ("empty root");

    // The session is the root's first child, whatever its name.
    ar.startNode();
    read (ar, "version", data.version);
    // Checked before the rest is read, so nothing of an older layout is interpreted: version 2
    // stops here, while 3 and higher go on.
    if (data.version < SessionData::currentVersion)
        throw DeprecatedVersion();

    readEntries (ar, "audioDevices", data.audioDevices, [&] (SessionData::AudioDeviceChannelData& d) { readDeviceChannel (ar, d); });
    readEntries (ar, "virtualDevices", data.virtualDevices, [&] (SessionData::ChannelData& c) { readChannelFields (ar, c); });
    readNode (ar, "sounds", [&] { readChannelFields (ar, data.sounds); });
    read (ar, "numTotalRecordings", data.numTotalRecordings);
    read (ar, "headphoneMute", data.headphoneMute);
    read (ar, "monitorMute", data.monitorMute);
    readCachedDevices (ar, data.cachedDevices);
}
} // namespace

// Nothing touches the file until the text is complete, so an exception while the elements are
// written returns false with the old file as it was. A relative path is refused first, since
// juce::File expects an absolute one.
bool saveSessionData (const SessionData& data, std::string path)
{
    const auto name = juce::String::fromUTF8 (path.c_str());
    if (! juce::File::isAbsolutePath (name))
        return false;
    const juce::File file (name);

    std::ostringstream text;
    try
    {
        // cereal puts the document into the stream in the archive's destructor. The archive must
        // therefore end with this block, before text.str() is taken below.
        Archive archive (text, outputOptions());
        writeSession (archive, data);
    }
    catch (const std::exception&)
    {
        return false;
    }

    return XmlArchiveFile::writeAtomically (file, text.str());
}

bool loadSessionData (SessionData& data, std::string path)
{
    const auto name = juce::String::fromUTF8 (path.c_str());
    if (! juce::File::isAbsolutePath (name))
        return false;
    const juce::File file (name);

    // A record of its own takes the reading, so a load that fails halfway leaves no mixture of old
    // and new values in data.
    SessionData loaded;
    const auto result = XmlArchiveFile::load (file, [&loaded] (std::istream& in) {
        // The constructor already parses the document and throws on malformed XML, so it belongs
        // inside the callback along with readSession.
        InArchive archive (in);
        readSession (archive, loaded);
    });

    // A full read hands the record over and a refused file gives defaults. With other results,
    // such as a missing file, data keeps what it had, as it does for a relative path above.
    if (result == XmlArchiveFile::ReadResult::read)
        data = std::move (loaded);
    else if (result == XmlArchiveFile::ReadResult::refused)
        data = SessionData();
    return result == XmlArchiveFile::ReadResult::read;
}
