/*
 * Follows session state from live channels into SessionData, on to the XML file and back, and
 * checks what is kept, dropped or limited on the way. The tests build state on a MixoraSessionRig;
 * saveTo copies it out, writeSessionFile puts it on disk, loadSessionData reads it back and
 * loadFrom applies it to a session. The session writes nothing until setSessionFile has named a
 * file. Bounding of bad values is expected from loadFrom, so the tests feed it entries that a
 * saved session would not hold.
 */
#include "MixoraSessionRig.h"

#include <session/ProductFolders.h>
#include <session/SessionFile.h>

#include <support/ToolResult.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

using namespace session_test;

namespace
{
constexpr int micKind = 23;
constexpr std::uint16_t micProduct = 28;
const UID console { 0x40, 1 };

/** Collects the log lines written while it lives. */
struct LogCapture : juce::Logger
{
    // juce::Logger has one current logger for the whole process and does not own it, so the
    // destructor has to clear the pointer before this object goes away. It sets null rather than
    // the previous logger, so two captures must not be nested.
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

void setSwitches (MixoraSession::AudioDeviceChannel& c, bool compressor, bool gate)
{
    // get() is copied, changed and assigned back as a whole block, which leaves the other
    // parameters of the block as they were.
    auto comp = c.compressor.get();
    comp.enabled = compressor;
    c.compressor = comp;
    auto g = c.noiseGate.get();
    g.enabled = gate;
    c.noiseGate = g;
}

/** What the file keeps of data: of the processing blocks only their enabled switches. */
SessionData stored (SessionData data)
{
    // Remembers the switch, resets the block to its defaults and puts the switch back. Two
    // sessions that differ only in a block's parameters then compare equal, while a changed switch
    // still fails the comparison.
    auto keepSwitch = [] (auto& block) {
        const bool on = block.enabled;
        block = {};
        block.enabled = on;
    };
    for (auto& e : data.audioDevices)
    {
        keepSwitch (e.compressor);
        keepSwitch (e.noiseGate);
        keepSwitch (e.veylaExciter);
        keepSwitch (e.dunmor);
    }
    return data;
}

/** A session worth saving: two microphones, another maker's input, the console's second pair and its
    sound-pad pair, two virtual channels, and values moved away from their defaults everywhere. */
void buildSession (MixoraSessionRig& r)
{
    r.devices.addDevice (console, 85);
    r.devices.inputChannelCounts[console.deviceId] = 10;   // its channel groups reach channel 9
    r.plug (0x10, micKind, micProduct);
    r.plug (0x11, micKind, micProduct);
    // Slots do not simply fill in order: the two microphones and this input take slots 0 to 2, but
    // console pair 96 goes to slot 4. Virtual uid n goes to virtualChannels[n - 7], so 7 and 9
    // land at indexes 0 and 2.
    r.s().addChannel (MixoraSession::genericUid (0));
    r.s().addChannel ({ console, 96 });
    r.s().addChannel (MixoraSession::virtualUid (7));
    r.s().addChannel (MixoraSession::virtualUid (9));
    r.pads.sessionUid = console;   // the pads play on the console: its sound-pad pair takes slot 6
    EXPECT_EQ (r.slot (6).uid.get(), (ChannelUID { console, 24 }));

    // The last letter takes two bytes in UTF-8, so a wrong encoding on either the write or the
    // read would change the name.
    r.slot (0).name = juce::String::fromUTF8 ("Lead \xc3\xa9");
    r.slot (0).colour = juce::Colour (0xFF123456);
    r.slot (0).inputLevelDB = 7.5f;
    // Below the -60 dB at which the mixer clamps a send, so this value comes back only if the
    // session stores its own level and not the mixer's.
    r.slot (0).mixes[3].outputLevelDB = -70.0f;
    r.slot (0).mixes[5].mute = true;
    r.slot (0).mixes[8].link = false;
    r.slot (0).solo = true;
    setSwitches (r.slot (0), false, true);
    r.slot (1).mixes[0].outputLevelDB = -6.25f;
    r.slot (1).position = 5;   // its strip moved to the end
    r.s().assignHeadphoneIndexes();
    r.slot (2).nonTalmirDeviceUID = "alsa:card2";
    r.slot (2).nonTalmirDeviceName = "Line In";
    r.s().virtualChannels[2].mixes[1].disabled = true;
    r.s().virtualChannels[2].inputLevelDB = -3.0f;
    r.s().soundsChannel.mixes[6].outputLevelDB = 2.0f;
    r.s().numTotalRecordings = 12;
    r.s().monitorMute = true;
    // No channel uses device 0x77, so this entry can return only through the stored cache itself.
    // Its switches are not all equal, which lets a lost value show.
    r.s().cachedDevices[{ { 0x77, micKind }, 1 }] = { false, false, false, true };
}
} // namespace

// Compares three snapshots: saved from the first session, read from the file, and again from a
// second session. If read differs, the file lost something; if only again differs, loadFrom or
// saveTo did.
TEST (MixoraSessionPersistence, ASavedSessionLoadsIntoAFreshOneUnchanged)
{
    MixoraSessionRig first;
    const auto file = first.home.getHome().getChildFile ("Mixora Session.xml");
    buildSession (first);
    first.s().setSessionFile (file);
    ASSERT_TRUE (first.s().writeSessionFile());
    SessionData saved;
    // Taken after the write, because writing can itself change the session, as it does with a
    // listen mix whose device is missing.
    first.s().saveTo (saved);
    // xmllint with --noout only parses, so exit code 0 means well-formed XML as judged by a parser
    // other than the session's own.
    EXPECT_EQ (testsupport::runTool ({ "xmllint", "--noout", file.getFullPathName() }).exitCode, 0);

    // The sound-pad pair is written as a free slot.
    ASSERT_EQ (saved.audioDevices.size(), 7u);
    EXPECT_EQ (saved.audioDevices[6], SessionData::AudioDeviceChannelData {});
    ASSERT_EQ (saved.virtualDevices.size(), 6u);

    SessionData read;
    ASSERT_TRUE (loadSessionData (read, file.getFullPathName().toStdString()));
    EXPECT_EQ (stored (read), stored (saved));

    MixoraSessionRig second;
    // The console and the pads' uid are set before loading, so that slot 6 can be filled again.
    // The microphones are left out on purpose: their channels have to come back with no device
    // present.
    second.devices.addDevice (console, 85);
    second.devices.inputChannelCounts[console.deviceId] = 10;
    second.pads.sessionUid = console;
    second.s().loadFrom (read, true);

    SessionData again;
    second.s().saveTo (again);
    EXPECT_EQ (stored (again), stored (saved));

    // Spot checks on the live channels, the pair placed again by the pads' rule.
    EXPECT_EQ (second.slot (0).name.get(), juce::String::fromUTF8 ("Lead \xc3\xa9"));
    EXPECT_EQ (second.slot (0).colour.get(), juce::Colour (0xFF123456));
    EXPECT_FLOAT_EQ (second.slot (0).mixes[3].outputLevelDB.get(), -70.0f);
    EXPECT_FALSE (second.slot (0).compressor.get().enabled);
    EXPECT_TRUE (second.slot (0).noiseGate.get().enabled);
    EXPECT_EQ (second.slot (1).position.get(), 5);
    EXPECT_EQ (second.slot (4).uid.get(), (ChannelUID { console, 96 }));
    EXPECT_EQ (second.slot (6).uid.get(), (ChannelUID { console, 24 }));
    // The pads' pair keeps INT_MAX as its position, whereas the same number read from a file for
    // an ordinary slot is lowered.
    EXPECT_EQ (second.slot (6).position.get(), INT_MAX);
    EXPECT_FLOAT_EQ (second.s().soundsChannel.mixes[6].outputLevelDB.get(), 2.0f);
    EXPECT_EQ (second.s().numTotalRecordings.get(), 12);
    EXPECT_TRUE (second.s().monitorMute.get());
    EXPECT_EQ (second.s().cachedDevices, saved.cachedDevices);
}

TEST (MixoraSessionPersistence, LoadingKeepsOrReplacesTheSwitchCache)
{
    MixoraSessionRig r;
    const auto gone = r.plug (0x10, micKind, micProduct);
    setSwitches (r.slot (0), false, true);

    SessionData other;
    MixoraSessionRig source;
    const auto kept = source.plug (0x20, micKind, micProduct);
    source.s().saveTo (other);
    // Makes sure that finding gone after the load can only mean that r kept its own entry.
    other.cachedDevices.erase (gone);

    // With false the channels are replaced but cache entries absent from the loaded data stay;
    // with true, below, the cache becomes exactly the loaded one.
    r.s().loadFrom (other, false);
    EXPECT_EQ (r.slot (0).uid.get(), kept);
    ASSERT_EQ (r.s().cachedDevices.count (gone), 1u);
    // The false is the compressor switched off above; the remaining switches were on.
    EXPECT_EQ (r.s().cachedDevices.at (gone), (CachedDevice { false, true, true, true }));

    r.s().loadFrom (other, true);
    EXPECT_EQ (r.s().cachedDevices, other.cachedDevices);
}

TEST (MixoraSessionPersistence, AListenMixOfAMissingDeviceIsSavedAsTheFirstDevices)
{
    MixoraSessionRig r;
    r.plug (0x10, micKind, micProduct);
    // One microphone means only the first headphone mix has a device. Mixes headphone3 and
    // headphone2 therefore fall back to headphone1, while chat depends on no headphone and stays.
    // The live properties change too, not just the file.
    r.s().listenMix = MixTypeMixora::headphone3;
    r.s().selectedMix = MixTypeMixora::headphone2;
    r.s().monitorMix = MixTypeMixora::chat;
    r.s().setSessionFile (r.home.getHome().getChildFile ("Session.xml"));
    EXPECT_TRUE (r.s().writeSessionFile());
    EXPECT_EQ (r.s().listenMix.get(), MixTypeMixora::headphone1);
    EXPECT_EQ (r.s().selectedMix.get(), MixTypeMixora::headphone1);
    EXPECT_EQ (r.s().monitorMix.get(), MixTypeMixora::chat);
}

TEST (MixoraSessionPersistence, NoFileIsWrittenBeforeTheOwnerNamesIt)
{
    MixoraSessionRig r;
    // A recursive listing taken once the rig stands, so files made while building it do not count.
    const auto before = r.home.getHome().findChildFiles (juce::File::findFiles, true, "*");
    r.plug (0x10, micKind, micProduct);   // announces the channels, which asks for a save
    r.s().addChannel (MixoraSession::virtualUid (8));
    EXPECT_FALSE (r.s().writeSessionFile());

    // Not the session file where the program keeps it, nor any other file anywhere in the home.
    EXPECT_FALSE (sessionFilePath().exists());
    EXPECT_EQ (r.home.getHome().findChildFiles (juce::File::findFiles, true, "*"), before);
}

TEST (MixoraSessionPersistence, TheDefaultSessionTakesThreeSourcesTheConsolePairsAndFourVirtualChannels)
{
    MixoraSessionRig r;
    const UID a { 0x10, micKind }, b { 0x11, micKind }, c { 0x12, micKind }, d { 0x13, micKind };
    for (const auto& u : { a, b, c, d })
        r.devices.addDevice (u, micProduct);
    r.devices.addDevice (console, 85);
    // Four single sources compete for three places, so d is the one left over. The pairs 96 and
    // 384 are bits 5 and 6, and bits 7 and 8, of the console's inputs.
    r.devices.sources = { { a, 1 }, { b, 1 }, { c, 1 }, { d, 1 }, { console, 96 }, { console, 384 } };
    const auto file = r.home.getHome().getChildFile ("Session.xml");
    r.s().setSessionFile (file);
    const int before = r.channelsChangedCount;

    r.s().createDefaultSession();

    // Exactly one announcement for the whole default session, not one for each channel added.
    EXPECT_EQ (r.channelsChangedCount, before + 1);
    EXPECT_EQ (r.slot (0).uid.get(), (ChannelUID { a, 1 }));
    EXPECT_EQ (r.slot (1).uid.get(), (ChannelUID { b, 1 }));
    EXPECT_EQ (r.slot (2).uid.get(), (ChannelUID { c, 1 }));
    EXPECT_TRUE (r.slot (3).uid.get().hasNoDevice());
    EXPECT_EQ (r.slot (4).uid.get(), (ChannelUID { console, 96 }));
    EXPECT_EQ (r.slot (5).uid.get(), (ChannelUID { console, 384 }));
    const char* names[] = { "SYSTEM", "CHAT", "MUSIC", "GAME" };
    for (int j = 0; j < 6; ++j)
    {
        const auto& v = r.s().virtualChannels[static_cast<size_t> (j)];
        EXPECT_EQ (v.uid.get(), j < 4 ? MixoraSession::virtualUid (7 + j) : ChannelUID {}) << j;
        if (j < 4)
        {
            EXPECT_EQ (v.name.get(), names[j]);
        }
    }

    // Nothing here calls writeSessionFile, so the file exists only because createDefaultSession
    // saved it.
    SessionData written;
    ASSERT_TRUE (loadSessionData (written, file.getFullPathName().toStdString()));
    EXPECT_EQ (written.audioDevices[5].uid, (ChannelUID { console, 384 }));
    EXPECT_EQ (written.virtualDevices[3].uid, MixoraSession::virtualUid (10));
}

// An entry whose input bitmap does not fit its device (more than two channels, or channels past the
// device's count) loads as a free entry, counted in the load's one log line; a device whose channel
// count is not known yet keeps its entry.
TEST (MixoraSessionPersistence, AnEntryWhoseInputBitmapDoesNotFitItsDeviceLoadsFree)
{
    struct Case { std::uint32_t bitmap; std::uint8_t channels; bool kept; };
    // 0b111 has three bits, too many even for four channels. 0b1000 has one bit, but it is the
    // fourth channel of a two-channel device. 0b11 just fits, and a count of 0 stands for not
    // known yet.
    const Case cases[] = { { 0b111, 4, false }, { 0b1000, 2, false }, { 0b11, 2, true }, { 0b100, 0, true } };

    SessionData d;
    for (int i = 0; i < 4; ++i)
    {
        auto& e = d.audioDevices.emplace_back();
        e.uid = { { 0x10 + i, micKind }, cases[i].bitmap };
        e.numDeviceChannels = cases[i].channels;
        e.position = i;
    }

    // No device records are added, so the check has only each entry's own numDeviceChannels to go
    // by.
    MixoraSessionRig r;
    LogCapture log;
    r.s().loadFrom (d, true);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const ChannelUID expected = cases[i].kept ? ChannelUID { { 0x10 + i, micKind }, cases[i].bitmap } : ChannelUID {};
        EXPECT_EQ (r.slot (i).uid.get(), expected);
    }
    // Rejected bitmaps count as entries left out, not as limited values. The 2 must match the
    // number of cases with kept set to false.
    EXPECT_EQ (log.lines, juce::StringArray { "Session: 0 values out of range were limited and 2 entries that fit no channel were left out" });
}

TEST (MixoraSessionPersistence, ValuesFromTheFileAreBoundedBeforeUse)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    auto device = [] (int id, std::uint32_t mask = 1) {
        SessionData::AudioDeviceChannelData e;
        e.uid = { { id, micKind }, mask };
        e.position = 0;
        return e;
    };

    // An entry's index is its slot number, so the empty entries below are needed to put the
    // console pair at 5 and the surplus devices at 7 to 9.
    SessionData d;
    d.audioDevices.push_back (device (0x10));
    d.audioDevices[0].mixes[0].outputLevelDB = -70.0f;   // below the mixer's range, inside the law's
    d.audioDevices[0].mixes[1].outputLevelDB = 40.0f;
    d.audioDevices[0].mixes[2].outputLevelDB = nan;
    d.audioDevices[0].inputLevelDB = 500.0f;
    d.audioDevices[0].headphoneIndex = 9;                // would index past the nine sends
    d.audioDevices.push_back (device (0x10));            // the same source again
    d.audioDevices.push_back (device (0x11));
    d.audioDevices[2].position = INT_MAX;                // would overflow the next position
    auto old = device (0x12, 0);
    old.version = 0;                                     // the oldest format counts inputs from 0
    d.audioDevices.push_back (old);
    d.audioDevices.push_back ({});
    d.audioDevices.push_back ({});
    d.audioDevices[5].uid = { console, 96 };             // the console pair belongs to slot 4
    d.audioDevices.push_back ({});
    for (int extra = 7; extra <= 9; ++extra)             // slots the session does not have
        d.audioDevices.push_back (device (0x30 + extra));
    d.virtualDevices.resize (8);
    d.virtualDevices[0].uid = MixoraSession::virtualUid (12);   // not this channel's source
    d.virtualDevices[1].uid = MixoraSession::virtualUid (8);
    d.virtualDevices[1].inputLevelDB = -90.0f;
    // Uid 7 would suit index 0, so that channel staying empty also shows that this surplus entry
    // was not moved there.
    d.virtualDevices[7].uid = MixoraSession::virtualUid (7);
    d.numTotalRecordings = 0xFFFFFFFFu;

    // Through the real file, as the engine reads it.
    MixoraSessionRig r;
    const auto file = r.home.getHome().getChildFile ("Session.xml");
    ASSERT_TRUE (saveSessionData (d, file.getFullPathName().toStdString()));
    SessionData read;
    ASSERT_TRUE (loadSessionData (read, file.getFullPathName().toStdString()));
    // Reading keeps all ten entries; surplus ones are dropped only in loadFrom.
    ASSERT_EQ (read.audioDevices.size(), 10u);

    LogCapture log;
    r.s().loadFrom (read, true);

    EXPECT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n").toStdString();
    EXPECT_FLOAT_EQ (r.slot (0).mixes[0].outputLevelDB.get(), -70.0f);
    EXPECT_FLOAT_EQ (r.slot (0).mixes[1].outputLevelDB.get(), 12.0f);
    // NaN has no nearest limit, so it becomes 0 dB, unlike 40 dB, which is cut to 12.
    EXPECT_FLOAT_EQ (r.slot (0).mixes[2].outputLevelDB.get(), 0.0f);
    EXPECT_LE (r.slot (0).inputLevelDB.get(), 76.0f);
    EXPECT_EQ (r.slot (0).headphoneIndex.get(), -1);
    // The first entry of a duplicated source wins and the second slot stays free; later entries do
    // not move up.
    EXPECT_TRUE (r.slot (1).uid.get().hasNoDevice());
    EXPECT_EQ (r.slot (2).uid.get(), (ChannelUID { { 0x11, micKind }, 1 }));
    EXPECT_LT (r.slot (2).position.get(), INT_MAX);
    EXPECT_EQ (r.slot (3).uid.get(), (ChannelUID { { 0x12, micKind }, 1 }));
    EXPECT_EQ (r.slot (3).nonTalmirChannelsMask.get(), 1u);
    EXPECT_TRUE (r.slot (5).uid.get().hasNoDevice());
    EXPECT_TRUE (r.s().virtualChannels[0].uid.get().hasNoDevice());
    EXPECT_EQ (r.s().virtualChannels[1].uid.get(), MixoraSession::virtualUid (8));
    EXPECT_FLOAT_EQ (r.s().virtualChannels[1].inputLevelDB.get(), -24.0f);
    EXPECT_EQ (r.s().numTotalRecordings.get(), 0xFFFFFFFFu) << "the counter is unsigned in the file and in the session";

    // The mixer gets the clamped sends; a new channel gets the next position.
    EXPECT_FLOAT_EQ (r.strip (0, 0).level.get(), gainOf (-60.0f));
    r.s().addChannel (MixoraSession::virtualUid (11));
    // The next position is one above the highest in use, so INT_MAX was limited to 1000.
    EXPECT_EQ (r.s().virtualChannels[4].position.get(), 1001);
}
