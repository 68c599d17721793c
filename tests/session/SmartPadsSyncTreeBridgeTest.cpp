/*
 * Runs a bridge between a console's property tree and the application's pads and checks what
 * crosses in each direction, then checks the mapping between console and application sound paths.
 * The fixture joins the console tree, a rig with a connected client, a fake device session and the
 * pads, and the bridge is built on top of them. Setting the pads' session id starts an attach that
 * goes from syncing through mounting to ready. Writes to the console are deferred, so the tests
 * run the message loop before they look at its tree. The path tests need no console and call the
 * bridge's static functions directly.
 */
#include <session/MixoraSmartPads.h>
#include <session/SmartPadsSyncTreeBridge.h>

#include <support/ConsoleChanges.h>
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>
#include <sync/Identifiers.h>
#include <sync/PadPalette.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using testsupport::node;
using Bridge = SmartPadsSyncTreeBridge;
using UID = BaseSessionInfo::UID;
using Mode = SmartPad::ModeType;

// The one id the fake session ever reports as ready.
const UID consoleId { 0x2a, 1 };

/** A fresh folder under the temporary folder, deleted with what it holds (links not followed). */
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively (false); }

    // Only finds an unused name; the constructor body, which runs after this initialiser, creates
    // the folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-pads-test", {}, false);
};

/** The device session as the bridge sees it: one console record whose readiness and pad storage
    the test sets. */
struct FakeDeviceSession : Bridge::DeviceLookups
{
    explicit FakeDeviceSession (SyncMultiClient& c) : client (c) {}

    SyncMultiClient& getSyncClient() override { return client; }
    // Reads the flag on every call, so a test can make the console ready while the bridge is still
    // waiting for it.
    bool isInputReady (const UID& uid) override { return inputReady && uid == consoleId; }
    Bridge::ConsolePadStorage getConsoleSettings (const UID&) override { return { storageAvailable, padSyncState, storageRoot }; }
    // Hands out a reference to a member, so this object has to outlive whoever holds on to the
    // flag.
    LocalProperty<bool>& getBanksLockedFlag (const UID&) override { return banksLocked; }

    SyncMultiClient& client;
    bool inputReady = true;
    LocalProperty<bool> storageAvailable { true };
    LocalProperty<int> padSyncState { 0 };
    LocalProperty<juce::String> storageRoot;
    LocalProperty<bool> banksLocked { false };
};

/** A console with pads 0, 3 and 7 and an effect set for pad 3, every property present as the
    program's own records fill them. */
juce::ValueTree makeConsole()
{
    // The pads' positions in this list are 0, 1 and 2 while their padIdx values are 0, 3 and 7;
    // lookups by position have to allow for that.
    auto root = node (IDs::Dravel, {}, {
        node (IDs::SYSTEM), node (IDs::GUI),
        node (IDs::SOUNDPADS, {}, { node (IDs::PAD, { { IDs::padIdx, 0 } }), node (IDs::PAD, { { IDs::padIdx, 3 } }),
                                    node (IDs::PAD, { { IDs::padIdx, 7 } }) }),
        node (IDs::PADEFFECTS, {}, { node (IDs::EFFECTS_PARAMETERS, { { IDs::effectsIdx, 3 } }) }) });

    {
        // A short connection made only so that the client's records write their missing properties
        // into root. It ends before the values below are set, and the binding test relies on it,
        // because that test lists every console change exactly and a property filled in late would
        // show up there.
        testsupport::ConsoleRig rig (root);
        EXPECT_TRUE (rig.connect());
        DeckSyncTypes::SoundPads pads (&rig.client, { IDs::SOUNDPADS, IDs::PAD });
        DeckSyncTypes::PadEffects effects (&rig.client, { IDs::PADEFFECTS, IDs::EFFECTS_PARAMETERS });
        SyncProperty<int> bank (&rig.client, { IDs::GUI }, IDs::selectedBank, 0);
        SyncProperty<int> edited (&rig.client, { IDs::GUI }, IDs::padActiveEdit, -1);
        SyncProperty<bool> remount (&rig.client, { IDs::SYSTEM }, IDs::remountPadStorage, false);
        testsupport::runMessageLoopFor (100);
    }

    // The bank and the edited pad are set away from 0 and -1, so that binding has something to
    // reset and the reset can be seen as two changes.
    root.getChildWithName (IDs::GUI).setProperty (IDs::selectedBank, 2, nullptr);
    root.getChildWithName (IDs::GUI).setProperty (IDs::padActiveEdit, 5, nullptr);

    auto pads = root.getChildWithName (IDs::SOUNDPADS);
    // A ValueTree is a handle to shared data, so properties set through kick land in root.
    auto kick = pads.getChild (0);
    kick.setProperty (IDs::padType, 1, nullptr);
    kick.setProperty (IDs::padName, "Kick", nullptr);
    // The part after "/Application/emmc-data/pads/" is what is kept on mapping; it ends up as
    // 1/kick.wav below the storage root.
    kick.setProperty (IDs::padFilePath, "/Application/emmc-data/pads/1/kick.wav", nullptr);
    kick.setProperty (IDs::padColourIndex, 4, nullptr);
    kick.setProperty (IDs::padPlayMode, 1, nullptr);

    auto voice = pads.getChild (1);
    voice.setProperty (IDs::padType, 2, nullptr);
    voice.setProperty (IDs::padName, "Robot", nullptr);
    voice.setProperty (IDs::padColourIndex, 0, nullptr);
    voice.setProperty (IDs::padEffectTriggerMode, 1, nullptr);

    auto effects = root.getChildWithName (IDs::PADEFFECTS).getChild (0);
    effects.setProperty (IDs::reverbOn, true, nullptr);
    // Stored normalised; the pad is expected to show 20 + 480 × 0.5² = 140 Hz.
    effects.setProperty (IDs::reverbLowCut, 0.5, nullptr);
    effects.setProperty (IDs::robotOn, true, nullptr);

    pads.getChild (2).setProperty (IDs::padColourIndex, 1, nullptr);   // type 0: the console just made it
    return root;
}

/** A console, the application's pads and a bridge between them; the pad storage is a temporary
    ".../pads" folder. */
class BridgeTest : public testing::Test
{
public:
    BridgeTest()
    {
        padsFolder = temp.folder.getChildFile ("pads");
        padsFolder.createDirectory();
        session.storageRoot.set (padsFolder.getFullPathName());
        // Records the state before anything happens, which is why the expected sequence in the
        // binding test opens with ready.
        states.push_back (pads.state.get());
        pads.state.changed.connect ([this] (SmartPads::StateType s) { states.push_back (s); });
    }

    // The connection is made here and not in the constructor because ASSERT macros return from the
    // function they are in, which a constructor does not allow.
    void SetUp() override { ASSERT_TRUE (rig.connect()); }

    /** Points the pads at the console and waits until they are bound. */
    void bind()
    {
        // The pads are in the ready state before binding as well, so the wait below works only
        // because changing the id has moved them on to syncing by then.
        pads.sessionUid.set (consoleId);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return pads.state.get() == SmartPads::StateType::ready; }));
        testsupport::runMessageLoopFor (50);   // deferred writes reach the console
    }

    // Takes the position in the console's list, not the pad number: 1 is pad 3 and 2 is pad 7,
    // until a record is removed.
    juce::ValueTree consolePad (int n) { return rig.peer.state.getChildWithName (IDs::SOUNDPADS).getChild (n); }

    // Declaration order matters from here to the bridge: the console tree must exist before the
    // rig, the rig's client before the session, and the session and pads before the bridge.
    TemporaryFolder temp;
    juce::File padsFolder;
    juce::ValueTree console = makeConsole();
    testsupport::ConsoleRig rig { console };
    FakeDeviceSession session { rig.client };
    MixoraSmartPads pads;
    std::vector<SmartPads::StateType> states;
    // Declared last and so destroyed first, while the session and pads it was built from still
    // exist. The pointer lets a test destroy the bridge early.
    std::unique_ptr<Bridge> bridge = std::make_unique<Bridge> (session, pads, pads.sessionUid);
};
} // namespace

TEST_F (BridgeTest, BindingCopiesTheConsolesPadsAndWritesOnlyWhatItMust)
{
    pads.getPad (5).mode.set (Mode::midi);   // a local pad the console lacks
    // Starts listening before the bind so that the writes made while attaching are caught.
    testsupport::ConsoleChanges changes (rig.peer.state);
    bind();

    using S = SmartPads::StateType;
    EXPECT_EQ (states, (std::vector<S> { S::ready, S::syncing, S::mounting, S::ready }));

    const auto& kick = pads.getPad (0);
    EXPECT_EQ (kick.mode.get(), Mode::sound);
    EXPECT_EQ (kick.name.get(), "Kick");
    // The console's folder prefix is replaced by the storage root and the sub-folder stays.
    EXPECT_EQ (kick.soundPath.get(), padsFolder.getChildFile ("1/kick.wav").getFullPathName());
    EXPECT_EQ (kick.colour.get(), juce::Colour (padPalette[4]));
    EXPECT_EQ (kick.pressMode.get(), SmartPad::PressModeType::hold);

    const auto& voice = pads.getPad (3);
    EXPECT_EQ (voice.mode.get(), Mode::voiceEffect);
    EXPECT_EQ (voice.name.get(), "Robot");
    EXPECT_EQ (voice.triggerMode.get(), SmartPad::TriggerModeType::latching);
    EXPECT_TRUE (voice.reverb.enabled.get());
    EXPECT_FLOAT_EQ (voice.reverb.lowCut.get(), 140.0f);
    EXPECT_TRUE (voice.robot.enabled.get());

    const auto& fresh = pads.getPad (7);
    // The console's record had type 0; the bridge treats it as new, makes it a sound pad and
    // writes that back, along with a name and a free colour.
    EXPECT_EQ (fresh.mode.get(), Mode::sound);
    EXPECT_EQ (consolePad (2)[IDs::padType], juce::var (1));
    EXPECT_EQ (consolePad (2)[IDs::padColourIndex], juce::var (2));   // 4, 0 and its own 1 are taken
    EXPECT_EQ (fresh.colour.get(), juce::Colour (padPalette[2]));
    EXPECT_EQ (consolePad (2)[IDs::padName].toString(), fresh.name.get());

    EXPECT_EQ (pads.getPad (5).mode.get(), Mode::none);   // reset: the console has no pad 5
    EXPECT_EQ (pads.getPad (5).name.get(), "");

    // Pads 0 and 3 do not appear at all, so copying a complete record writes nothing back. A
    // multiset is used so that a property written twice would fail the test too.
    EXPECT_EQ (changes.names, (std::multiset<std::string> { "GUI.selectedBank", "GUI.padActiveEdit", "PAD[7].padType",
                                                            "PAD[7].padEnvStop", "PAD[7].padEnvFadeOut", "PAD[7].padColourIndex",
                                                            "PAD[7].padName" }));
    EXPECT_EQ (session.padSyncState.get(), 2);
    EXPECT_EQ (pads.selectedBank.get(), 0);
    EXPECT_EQ (pads.selectedPad.get(), -1);
}

TEST_F (BridgeTest, WaitsForTheConsoleAndItsStorage)
{
    // Three things hold the attach up and are released one at a time: the console's readiness, its
    // storage and the storage root. Until the storage is there the pads stay at syncing, and until
    // the root is known they stay at mounting.
    session.inputReady = false;
    session.storageAvailable.set (false);
    session.storageRoot.set ({});

    pads.sessionUid.set (consoleId);
    testsupport::runMessageLoopFor (450);
    EXPECT_EQ (pads.state.get(), SmartPads::StateType::syncing);

    session.inputReady = true;
    testsupport::runMessageLoopFor (300);   // the next retry finds it ready; the storage is still missing
    EXPECT_EQ (pads.state.get(), SmartPads::StateType::syncing);

    session.storageAvailable.set (true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return pads.state.get() == SmartPads::StateType::mounting; }));
    // The sync state already reads 2 while mounting, so it does not mean that the pads are filled.
    EXPECT_EQ (session.padSyncState.get(), 2);
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (pads.state.get(), SmartPads::StateType::mounting);   // until the root is known

    // The checks that follow do not run the message loop, so the pads must be copied within this
    // call.
    session.storageRoot.set (padsFolder.getFullPathName());
    EXPECT_EQ (pads.state.get(), SmartPads::StateType::ready);
    EXPECT_EQ (pads.getPad (0).name.get(), "Kick");
}

TEST_F (BridgeTest, NullIdUnbindsAndResetsTheModelWideValues)
{
    // Set on the session before binding, so the value has to be picked up by the attach itself and
    // not by a later change.
    session.banksLocked.set (true);
    bind();
    EXPECT_TRUE (pads.banksLocked.get());
    pads.selectedBank.set (3);
    testsupport::runMessageLoopFor (30);
    EXPECT_EQ (rig.peer.state.getChildWithName (IDs::GUI)[IDs::selectedBank], juce::var (3));

    // Nothing runs the message loop before the next checks, so the detach and its resets have to
    // happen inside this call.
    pads.sessionUid.set (UID::invalid());

    EXPECT_EQ (session.padSyncState.get(), 0);
    EXPECT_EQ (pads.selectedBank.get(), 0);
    EXPECT_FALSE (pads.banksLocked.get());
    EXPECT_EQ (pads.state.get(), SmartPads::StateType::ready);

    // Unbound: the pads no longer reach the console.
    const auto sentBefore = rig.changesSentByClient();
    // The edit is made after the count is taken; an equal count afterwards shows that no change
    // went out for it.
    pads.getPad (0).name.set ("Snare");
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (rig.changesSentByClient(), sentBefore);
}

TEST_F (BridgeTest, ApplicationEditsReachTheConsole)
{
    bind();
    auto& kick = pads.getPad (0);
    auto& voice = pads.getPad (3);
    const auto flush = [] { testsupport::runMessageLoopFor (30); };

    // Opaque red is found at palette index 0, and the index is what the console stores.
    kick.colour.set (juce::Colour (0xFFFF0000));
    flush();
    EXPECT_EQ (consolePad (0)[IDs::padColourIndex], juce::var (0));

    // Created after the first colour has arrived, so the list is empty until something new is
    // sent.
    testsupport::ConsoleChanges changes (rig.peer.state);
    kick.colour.set (juce::Colour (0xFF123456));
    flush();
    EXPECT_TRUE (changes.names.empty());   // not a palette colour: nothing sent

    // The file lies directly in the storage root, so its console path is the prefix and the file
    // name, without the earlier sub-folder 1.
    kick.soundPath.set (padsFolder.getChildFile ("kick.wav").getFullPathName());
    flush();
    EXPECT_EQ (consolePad (0)[IDs::padFilePath].toString(), "/Application/emmc-data/pads/kick.wav");
    EXPECT_EQ ((double) consolePad (0)[IDs::padEnvStop], 1.0);

    auto effects = rig.peer.state.getChildWithName (IDs::PADEFFECTS).getChild (0);
    // Hz go back through the inverse of the squared curve: 233 - 20 = 213, and the square root of
    // 213 / 480 is about 0.666.
    voice.reverb.lowCut.set (233.0f);
    flush();
    EXPECT_NEAR ((double) effects[IDs::reverbLowCut], 0.6661456297237114, 1e-6);   // python3: math.sqrt(213 / 480)

    // A damaged value below the range is sent as the bottom of the range, never as NaN.
    for (const float hz : { 10.0f, -1.0e9f })
    {
        // Both values lie below the 20 Hz start of the curve; 10 Hz would give the root of -10 /
        // 480, which is NaN, so the value has to be held at the bottom before the root is taken.
        voice.echo.lowCut.set (hz);
        // The high cut starts at 1000 Hz, so the same two values are below its range as well.
        voice.reverb.highCut.set (hz);
        flush();
        EXPECT_EQ ((double) effects[IDs::echoLowCut], 0.0);
        EXPECT_EQ ((double) effects[IDs::reverbHighCut], 0.0);
    }

    voice.midiOnValue.set (64);
    flush();
    // Position 1 in the console's list is pad 3, the voice pad.
    EXPECT_EQ (consolePad (1)[IDs::padTriggerOn], juce::var (64));
}

TEST_F (BridgeTest, ModeChangesMakeAndDropConsoleRecords)
{
    bind();
    auto& empty = pads.getPad (10);
    // Pad 10 has no console record, so a mode other than none has to create one. The record comes
    // back as type 1 and overrides the mixer action that was asked for.
    empty.mode.set (Mode::mixerAction);
    testsupport::runMessageLoopFor (30);

    EXPECT_EQ (empty.mode.get(), Mode::sound);   // the console's new record is a sound pad
    // Looked up by padIdx because the position of a new record is not a given. The handle stays on
    // this record, so the later type change is read from the same one.
    auto record = rig.peer.state.getChildWithName (IDs::SOUNDPADS).getChildWithProperty (IDs::padIdx, 10);
    ASSERT_TRUE (record.isValid());
    EXPECT_EQ (record[IDs::padType], juce::var (1));
    // The effect set belongs to the voice-effect mode: a sound pad has none, and it appears with
    // the switch below and goes with the record.
    EXPECT_FALSE (rig.peer.state.getChildWithName (IDs::PADEFFECTS).getChildWithProperty (IDs::effectsIdx, 10).isValid());

    empty.mode.set (Mode::voiceEffect);
    testsupport::runMessageLoopFor (30);
    EXPECT_EQ (record[IDs::padType], juce::var (2));
    EXPECT_TRUE (rig.peer.state.getChildWithName (IDs::PADEFFECTS).getChildWithProperty (IDs::effectsIdx, 10).isValid());

    // Mode none has to remove both records; a leftover effect set would have no pad to belong to.
    empty.mode.set (Mode::none);
    testsupport::runMessageLoopFor (30);
    EXPECT_FALSE (rig.peer.state.getChildWithName (IDs::SOUNDPADS).getChildWithProperty (IDs::padIdx, 10).isValid());
    EXPECT_FALSE (rig.peer.state.getChildWithName (IDs::PADEFFECTS).getChildWithProperty (IDs::effectsIdx, 10).isValid());

    // The console drops pad 0: the application pad keeps its values, and emptying it removes nothing.
    rig.peer.state.getChildWithName (IDs::SOUNDPADS).removeChild (0, nullptr);
    testsupport::runMessageLoopFor (30);
    EXPECT_EQ (pads.getPad (0).mode.get(), Mode::sound);
    pads.getPad (0).mode.set (Mode::none);
    testsupport::runMessageLoopFor (30);
    // Pads 3 and 7 are left. Had emptying pad 0 removed a record by position, one of them would be
    // gone and the count would be 1.
    EXPECT_EQ (rig.peer.state.getChildWithName (IDs::SOUNDPADS).getNumChildren(), 2);
}

TEST_F (BridgeTest, DamagedConsolePadsLeaveWhatTheyCannotName)
{
    bind();
    auto& pad = pads.getPad (20);
    // Set before the console knows the pad, so that the later check can tell whether the attach of
    // the new record overwrote it.
    pad.reverb.mix.set (0.9f);   // no console record yet: stays local

    // A voice-effect pad without its effect set, with a colour index past the palette.
    rig.peer.state.getChildWithName (IDs::SOUNDPADS)
        .appendChild (node (IDs::PAD, { { IDs::padIdx, 20 }, { IDs::padType, 2 }, { IDs::padColourIndex, 40 },
                                        { IDs::padFilePath, "/Application/emmc-data/pads/../../home/u/x.wav" } }), nullptr);
    testsupport::runMessageLoopFor (30);

    // The type is still taken although the rest of the record is faulty; each bad value is handled
    // by itself.
    EXPECT_EQ (pad.mode.get(), Mode::voiceEffect);
    EXPECT_EQ (pad.colour.get(), juce::Colour (padPalette[8]));   // its first colour, 20 mod 12
    // Without an effect set on the console there is nothing to copy, so the local value stays.
    EXPECT_EQ (pad.reverb.mix.get(), 0.9f);
    // The path begins with the right prefix but climbs out through "..", so it maps to nothing.
    EXPECT_EQ (pad.soundPath.get(), "");
}

TEST_F (BridgeTest, ConsoleChangesReachThePads)
{
    bind();
    const auto consoleSets = [&] (int child, const juce::Identifier& property, const juce::var& value)
    {
        // Writes straight into the console's tree, as a change made there, then gives it time to
        // cross to the pads.
        consolePad (child).setProperty (property, value, nullptr);
        testsupport::runMessageLoopFor (30);
    };

    // Pad 0 becomes a MIDI pad on the console: its own trigger mode is "padTriggerMode".
    int triggerNotes = 0;
    // Connected before the pad type changes, so the single note expected below also shows that the
    // change of type announces no trigger mode.
    pads.getPad (0).triggerMode.changed.connect ([&] (SmartPad::TriggerModeType) { ++triggerNotes; });
    consoleSets (0, IDs::padType, 4);

    consoleSets (0, IDs::padTriggerMode, 0);        // announced, though the pad stays momentary
    EXPECT_EQ (triggerNotes, 1);
    // Which trigger property counts depends on the pad type, so this one must neither notify nor
    // alter the mode of a MIDI pad.
    consoleSets (0, IDs::padMixerTriggerMode, 1);   // another type's: not shown
    EXPECT_EQ (triggerNotes, 1);
    EXPECT_EQ (pads.getPad (0).triggerMode.get(), SmartPad::TriggerModeType::momentary);

    consoleSets (0, IDs::padActive, true);
    consoleSets (0, IDs::padProgress, 0.25);
    consoleSets (0, IDs::padTriggerChannel, 9);
    EXPECT_TRUE (pads.getPad (0).active.get());
    // 0.25 is exact in both double and float, so a plain comparison is enough.
    EXPECT_EQ (pads.getPad (0).progress.get(), 0.25f);
    EXPECT_EQ (pads.getPad (0).midiChannel.get(), 9);

    rig.peer.state.getChildWithName (IDs::GUI).setProperty (IDs::selectedBank, 3, nullptr);
    testsupport::runMessageLoopFor (30);
    EXPECT_EQ (pads.selectedBank.get(), 3);
}

TEST_F (BridgeTest, AFullSyncAfterADroppedLinkCopiesEveryPadAgainAndWritesNothing)
{
    bind();
    // Sent to the console first, so that the change back to "Kick" is a real change of value
    // there.
    pads.getPad (0).name.set ("Local");
    testsupport::runMessageLoopFor (30);
    consolePad (0).setProperty (IDs::padName, "Kick", nullptr);   // the console's own change wins
    testsupport::runMessageLoopFor (30);

    rig.link->bringDown();
    testsupport::runMessageLoopFor (30);
    // Listens from when the link is already down, so whatever the client writes on reconnecting
    // would be listed.
    testsupport::ConsoleChanges changes (rig.peer.state);
    const auto sentBefore = rig.changesSentByClient();

    // An edit made while the link is down is not queued: the full sync puts the console's "Kick"
    // back and the console never sees "Offline".
    pads.getPad (0).name.set ("Offline");
    rig.link->bringUp();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rig.client.isSynced(); }));
    testsupport::runMessageLoopFor (100);

    EXPECT_EQ (pads.getPad (0).name.get(), "Kick");
    EXPECT_EQ (pads.getPad (3).mode.get(), Mode::voiceEffect);
    EXPECT_TRUE (changes.names.empty());
    EXPECT_EQ (rig.changesSentByClient(), sentBefore + 1);   // only the new full-sync request
}

TEST_F (BridgeTest, AQueuedAttachIsDroppedForAnotherConsoleOrADeadBridge)
{
    // The attach is only queued here. The id changes again before the message loop runs, so the
    // queued call has to notice that it no longer fits.
    pads.sessionUid.set (consoleId);   // posts the attach
    session.inputReady = false;
    pads.sessionUid.set ({ 0x2b, 1 });   // another console, not ready
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ (pads.state.get(), SmartPads::StateType::syncing);
    // An attach to the first console would have set this to 2; 0 shows that the stale call did
    // nothing.
    EXPECT_EQ (session.padSyncState.get(), 0);

    // Back to no console before the second half, so that the next id starts a fresh attach.
    pads.sessionUid.set (UID::invalid());
    session.inputReady = true;
    pads.sessionUid.set (consoleId);   // posts again
    // Destroys the bridge with a call still in the queue; that call must find out that the bridge
    // is gone before it touches any of its members.
    bridge.reset();
    testsupport::runMessageLoopFor (100);   // the queued call finds no bridge
    EXPECT_EQ (session.padSyncState.get(), 0);
}

TEST (SmartPadsConsolePaths, MapOnlyInsideTheStorageRoot)
{
    const juce::String root = "/media/u/PADS";

    // An empty app path means that the console path is refused.
    struct Case { const char* label; const char* console; const char* app; };
    // The prefix has to stand at the very start and end with its slash, which rules out
    // "/x/Application/..." and "padsX". A "." or ".." step refuses the whole path, even where it
    // would resolve to a place inside, and the folder alone names no file. A backslash is an
    // ordinary character in a file name and is not turned into a separator.
    for (const auto& c : { Case { "a file", "/Application/emmc-data/pads/kick.wav", "/media/u/PADS/kick.wav" },
                           Case { "a sub-folder", "/Application/emmc-data/pads/a/b.wav", "/media/u/PADS/a/b.wav" },
                           Case { "a backslash is part of a name", "/Application/emmc-data/pads/a\\b.wav", "/media/u/PADS/a\\b.wav" },
                           Case { "climbing out", "/Application/emmc-data/pads/../../etc/passwd", "" },
                           Case { "a dot step", "/Application/emmc-data/pads/./kick.wav", "" },
                           Case { "outside the console folder", "/Application/other/kick.wav", "" },
                           Case { "the prefix elsewhere", "/x/Application/emmc-data/pads/kick.wav", "" },
                           Case { "a longer folder name", "/Application/emmc-data/padsX/kick.wav", "" },
                           Case { "the folder alone", "/Application/emmc-data/pads/", "" },
                           Case { "empty", "", "" } })
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (Bridge::toAppPath (c.console, root), c.app);
    }

    // Without a root there is nothing to map into, so even a good console path gives an empty
    // result.
    EXPECT_EQ (Bridge::toAppPath ("/Application/emmc-data/pads/kick.wav", ""), "");
    EXPECT_EQ (Bridge::toAppPath (juce::String::fromUTF8 ("/Application/emmc-data/pads/\xF0\x8D\x8D\x8D.wav"), root), "")
        << "an overlong form is refused before any copy of it";
    // The other direction differs: a path outside the root comes back unchanged instead of empty.
    // A root with a trailing slash works like one without, and "PADSX" does not count as lying
    // inside "PADS".
    EXPECT_EQ (Bridge::toConsolePath ("/media/u/PADS/kick.wav", root), "/Application/emmc-data/pads/kick.wav");
    EXPECT_EQ (Bridge::toConsolePath ("/media/u/PADS/a\\b.wav", root + "/"), "/Application/emmc-data/pads/a\\b.wav");
    EXPECT_EQ (Bridge::toConsolePath ("/media/u/PADSX/kick.wav", root), "/media/u/PADSX/kick.wav");
    EXPECT_EQ (Bridge::toConsolePath ("/home/u/media/u/PADS/kick.wav", root), "/home/u/media/u/PADS/kick.wav");
}

TEST (SmartPadsConsolePaths, ALinkOutOfTheRootMapsToNothing)
{
    TemporaryFolder temp;
    const auto root = temp.folder.getChildFile ("pads");
    const auto outside = temp.folder.getChildFile ("elsewhere");
    // createDirectory makes missing parents too, so this call also creates the root.
    ASSERT_TRUE (root.getChildFile ("inside").createDirectory());
    ASSERT_TRUE (outside.createDirectory());
    // Two links inside the root: "out" leads to a sibling folder beyond it, while "in" leads to a
    // folder within it. symlink returns 0 on success.
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), root.getChildFile ("out").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (root.getChildFile ("inside").getFullPathName().toRawUTF8(), root.getChildFile ("in").getFullPathName().toRawUTF8()), 0);

    const auto rootText = root.getFullPathName();
    // x.wav does not exist, so the verdict rests on where the link leads and not on finding the
    // file. The link by itself is refused as well.
    EXPECT_EQ (Bridge::toAppPath ("/Application/emmc-data/pads/out/x.wav", rootText), "");
    EXPECT_EQ (Bridge::toAppPath ("/Application/emmc-data/pads/out", rootText), "");
    // A link that stays inside is accepted, and the result keeps the link's own name instead of
    // the folder it resolves to.
    EXPECT_EQ (Bridge::toAppPath ("/Application/emmc-data/pads/in/x.wav", rootText), rootText + "/in/x.wav");
    // The folder "new" does not exist yet; a missing part of the path is no reason to refuse it.
    EXPECT_EQ (Bridge::toAppPath ("/Application/emmc-data/pads/new/x.wav", rootText), rootText + "/new/x.wav");
}
