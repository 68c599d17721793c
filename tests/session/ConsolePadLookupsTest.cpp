// The console's pads through the mixer session over the real device session: a console arrives with
// its link and its pad storage drive, and the session's bridge binds its pads; it leaves, and they
// come back to this program. The console talks over a scripted HID link; its drive is a fixture
// mount table.

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <platform/volumes/LinuxVolumeSystem.h>
#include <session/ConsolePadLookups.h>
#include <session/MixoraSession.h>
#include <session/MixoraSmartPads.h>

#include <support/CatalogueScope.h>
#include <support/ConsoleFixture.h>
#include <support/ConsoleChanges.h>
#include <support/ConsoleRig.h>
#include <support/FakeSessionDevices.h>
#include <support/IdleFirmwareUpdater.h>
#include <support/MessageLoop.h>
#include <support/ScriptedConsole.h>
#include <support/ScriptedHidRig.h>
#include <support/VolumeFixture.h>
#include <sync/Identifiers.h>
#include <sync/PadPalette.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using testsupport::node;
using UID = BaseSessionInfo::UID;
using Mode = SmartPad::ModeType;
using State = SmartPads::StateType;

/** Every console input counts as open at once. */
struct OpenInput final : CommsInputDevice::ImplBase
{
    using ImplBase::ImplBase;
    bool isReady() const override { return true; }
    bool open (bool& hardwareVolume, float&, float&, float&) override { return ! (hardwareVolume = false); }
    bool setLevel (float) override { return true; }
    bool getLevel (float&) override { return false; }
};

/** The whole console fixture with a sound pad 0 and a pad 4 it has just made (type 0), every pad
    property present as the program's own records fill them; it locks the banks (the fixture's
    presenter mode) and shows bank 2. */
juce::ValueTree makeConsole()
{
    auto root = testsupport::makeConsoleFixture();
    root.appendChild (node (IDs::SOUNDPADS, {}, { node (IDs::PAD, { { IDs::padIdx, 0 } }), node (IDs::PAD, { { IDs::padIdx, 4 } }) }),
                      nullptr);
    root.appendChild (node (IDs::PADEFFECTS), nullptr);

    {
        testsupport::ConsoleRig rig (root);
        EXPECT_TRUE (rig.connect());
        DeckSyncTypes::SoundPads pads (&rig.client, { IDs::SOUNDPADS, IDs::PAD });
        SyncProperty<int> bank (&rig.client, { IDs::GUI }, IDs::selectedBank, 0);
        SyncProperty<int> edited (&rig.client, { IDs::GUI }, IDs::padActiveEdit, -1);
        SyncProperty<bool> remount (&rig.client, { IDs::SYSTEM }, IDs::remountPadStorage, false);
        testsupport::runMessageLoopFor (100);
    }

    root.getChildWithName (IDs::GUI).setProperty (IDs::selectedBank, 2, nullptr);
    auto kick = root.getChildWithName (IDs::SOUNDPADS).getChild (0);
    kick.setProperty (IDs::padType, 1, nullptr);
    kick.setProperty (IDs::padName, "Kick", nullptr);
    kick.setProperty (IDs::padFilePath, "/Application/emmc-data/pads/1/kick.wav", nullptr);
    kick.setProperty (IDs::padColourIndex, 4, nullptr);
    root.getChildWithName (IDs::SOUNDPADS).getChild (1).setProperty (IDs::padColourIndex, 1, nullptr);
    return root;
}

class ConsolePadLookupsTest : public testing::Test
{
protected:
    ConsolePadLookupsTest()
    {
        // The fixture's console disk carries this serial as its model text.
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = 85;
        d.serialNumber = "SERIAL123";
        d.outputReportLength = 256;
        console = rig.plug (d);
        peer = std::make_unique<testsupport::ScriptedConsole> (*console.device, makeConsole());
        consoleUid = makeDeviceUid (85, console.id);

        devices = std::make_unique<Session> (rig.registry(), updater, appSuspended,
                                             [] (HidDevices& r, const LocalProperty<int>& t, const LocalProperty<std::uint8_t>& c) {
                                                 return std::make_unique<OpenInput> (r, t, c);
                                             },
                                             &volumes);
        lookups = std::make_unique<ConsolePadLookups> (*devices);
        lookups->followPadStorage (pads);
        session = std::make_unique<MixoraSession> (MixoraSession::Services {
            channelDevices, nullptr, pads, uiMode, suspended, nullptr, {}, {}, lookups.get() });
        pads.state.changed.connect ([this] (State s) { states.push_back (s); });
    }

    ~ConsolePadLookupsTest() override
    {
        session.reset();
        lookups.reset();
        devices.reset();
    }

    /** The console's link up and its drive found, as the device session does for an arrival. */
    void linkConsole()
    {
        devices->getConsoleSettings (consoleUid).syncEnabled.set (true);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return devices->isInputReady (consoleUid); }, 10000));
        // A pass of the drive watch looks at the consoles only when the drive lists changed, and the
        // session's own timer may have passed while the link was still coming up: the drive goes and
        // comes back, so the last pass is a full one.
        const auto table = fixture.mountInfo().loadFileAsString();
        fixture.removeMount ("CONSOLE");
        devices->timerCallback (Session::driveWatchTimerId);
        fixture.mountInfo().replaceWithText (table);
        devices->timerCallback (Session::driveWatchTimerId);
        ASSERT_EQ (devices->getConsoleSettings (consoleUid).storageRoot.get(), storage.getFullPathName());

        // The console hears which transfer mode its drive was found in.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] {
            return peer->state.getChildWithName (IDs::SYSTEM)[IDs::transferModeType] == juce::var (2);
        }, 10000));
        testsupport::runMessageLoopFor (200);
    }

    testsupport::CatalogueScope catalogue { { { 85, {}, "Brozel", std::nullopt } } };
    testsupport::ScriptedHidRig rig;
    testsupport::IdleFirmwareUpdater updater { nullptr };
    LocalProperty<bool> appSuspended { false };
    testsupport::VolumeFixture fixture;
    platform::LinuxVolumeSystem volumes { fixture.mountInfo(), fixture.sysfs(), [] (const juce::StringArray&) { return true; },
                                          fixture.deviceNodes() };
    const juce::File storage = fixture.media ("CONSOLE").getChildFile ("pads");
    testsupport::ScriptedHidRig::Plugged console;
    std::unique_ptr<testsupport::ScriptedConsole> peer;
    UID consoleUid;
    std::unique_ptr<Session> devices;
    std::unique_ptr<ConsolePadLookups> lookups;

    testsupport::FakeSessionDevices channelDevices;   // the channels play no part here
    MixoraSmartPads pads;
    LocalProperty<UIMode> uiMode { UIMode::liveMixer };
    LocalProperty<bool> suspended { false };
    std::unique_ptr<MixoraSession> session;
    std::vector<State> states;
};
} // namespace

TEST_F (ConsolePadLookupsTest, AnArrivingConsoleBindsItsPadsAndItsLeavingUnbindsThem)
{
    pads.getPad (9).mode.set (Mode::midi);   // a local pad the console lacks
    linkConsole();
    EXPECT_EQ (lookups->getTransferFolder (consoleUid), storage);

    testsupport::ConsoleChanges changes (peer->state);
    pads.sessionUid.set (consoleUid);   // as the engine does when the console becomes the pads' source
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return states.size() >= 3; }, 10000));
    // The deferred writes cross the HID link.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] {
        return peer->state.getChildWithName (IDs::GUI)[IDs::selectedBank] == juce::var (0)
            && peer->state.getChildWithName (IDs::SOUNDPADS).getChild (1)[IDs::padType] == juce::var (1);
    }, 10000));
    testsupport::runMessageLoopFor (200);

    EXPECT_EQ (states, (std::vector<State> { State::syncing, State::mounting, State::ready }));
    EXPECT_EQ (pads.padFolders.padStorageRoot, storage);
    EXPECT_EQ (devices->getConsoleSettings (consoleUid).padSyncState.get(), 2);
    EXPECT_TRUE (pads.banksLocked.get()) << "the console's presenter mode";

    const auto& kick = pads.getPad (0);
    EXPECT_EQ (kick.mode.get(), Mode::sound);
    EXPECT_EQ (kick.name.get(), "Kick");
    EXPECT_EQ (kick.soundPath.get(), storage.getChildFile ("1/kick.wav").getFullPathName());
    EXPECT_EQ (kick.colour.get(), juce::Colour (padPalette[4]));
    EXPECT_EQ (pads.getPad (4).mode.get(), Mode::sound);
    EXPECT_EQ (pads.getPad (9).mode.get(), Mode::none) << "reset: the console has no pad 9";

    // The console hears only its bank going back to the first and its new pad taking the program's
    // defaults.
    EXPECT_EQ (changes.names, (std::multiset<std::string> { "GUI.selectedBank", "PAD[4].padType", "PAD[4].padEnvStop",
                                                            "PAD[4].padEnvFadeOut", "PAD[4].padColourIndex",
                                                            "PAD[4].padName" }));

    // Edits go both ways while bound.
    pads.getPad (0).name.set ("Snare");
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] {
        return peer->state.getChildWithName (IDs::SOUNDPADS).getChild (0)[IDs::padName].toString() == "Snare";
    }, 10000));

    // The console leaves: its record goes, and the pads are local again.
    const auto listChange = devices->deviceListChanged.connect ([this] (const UID&) {
        if (! devices->isInputReady (consoleUid))
            pads.sessionUid.set (UID::invalid());
    });
    rig.remove (console);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! pads.sessionUid.get().isValid(); }, 10000));

    EXPECT_EQ (pads.state.get(), State::ready);
    EXPECT_FALSE (pads.banksLocked.get());
    EXPECT_EQ (pads.selectedBank.get(), 0);
    EXPECT_EQ (pads.selectedPad.get(), -1);
    EXPECT_EQ (pads.padFolders.padStorageRoot, juce::File());
    EXPECT_EQ (lookups->getTransferFolder (consoleUid), juce::File());
}

TEST_F (ConsolePadLookupsTest, ThePadStorageFollowsTheConsoleThatPlaysThePads)
{
    // Before its link is up the console is not ready and its storage is not known.
    EXPECT_FALSE (lookups->isInputReady (consoleUid));
    EXPECT_EQ (lookups->getTransferFolder (consoleUid), juce::File());

    linkConsole();
    auto& record = devices->getConsoleSettings (consoleUid);

    // The pads' folder follows the console that plays them, and a root that changes while it does.
    pads.sessionUid.set (consoleUid);
    EXPECT_EQ (pads.padFolders.padStorageRoot, storage);
    record.volumePath.set (fixture.media ("nfs").getChildFile ("pads").getFullPathName());
    EXPECT_EQ (pads.padFolders.padStorageRoot, fixture.media ("nfs").getChildFile ("pads"));
    record.volumePath.set ("pads");
    EXPECT_EQ (pads.padFolders.padStorageRoot, juce::File()) << "a relative root names no folder";
    record.volumePath.set (storage.getFullPathName());
    record.transferModeType.set (TransferModeType { 0 });
    EXPECT_EQ (pads.padFolders.padStorageRoot, juce::File());
    EXPECT_EQ (lookups->getTransferFolder (consoleUid), juce::File());

    // A uid without a record, and the invalid one, name no folder.
    EXPECT_EQ (lookups->getTransferFolder ({ 999, 1 }), juce::File());
    EXPECT_EQ (lookups->getTransferFolder (UID::invalid()), juce::File());
    pads.sessionUid.set (UID::invalid());
    EXPECT_EQ (pads.padFolders.padStorageRoot, juce::File());
}
