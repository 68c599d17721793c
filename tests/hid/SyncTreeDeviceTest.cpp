#include "HidTestFixture.h"

#include <hid/SyncTreeDevice.h>
#include <platform/volumes/LinuxVolumeSystem.h>
#include <support/MessageLoop.h>
#include <support/ScriptedConsole.h>
#include <support/VolumeFixture.h>
#include <sync/Identifiers.h>

using namespace hidtest;
using testsupport::runMessageLoopUntil;

namespace
{
juce::ValueTree consoleTree (int transferModeValue)
{
    juce::ValueTree root (IDs::Dravel);
    juce::ValueTree system (IDs::SYSTEM);
    system.setProperty (IDs::transferModeType, transferModeValue, nullptr);
    system.setProperty (IDs::usbHostOnUsb2, 3, nullptr);
    root.appendChild (system, nullptr);
    juce::ValueTree output (IDs::OUTPUT);
    output.setProperty (IDs::outputMultiMode, 1, nullptr);
    root.appendChild (output, nullptr);
    return root;
}

int treeTransferMode (const SyncTree& tree)
{
    return (int) tree.getRoot().getChildWithName (IDs::SYSTEM)[IDs::transferModeType];
}

class SyncTreeDeviceTest : public RegistryFixture
{
protected:
    ScriptedHidDevice& plugConsole (const juce::String& serial)
    {
        auto d = describe (console, serial);
        d.outputReportLength = 256;
        return system.plug (d);
    }

    void SetUp() override
    {
        consoleDevice = &plugConsole ("SERIAL123");
        otherDevice = &plugConsole ("OTHER");
        makeRegistry();
        consoleId = makeHidDeviceId (maker, console, "SERIAL123");
        otherId = makeHidDeviceId (maker, console, "OTHER");
        peer = std::make_unique<testsupport::ScriptedConsole> (*consoleDevice, consoleTree (0));
        device = std::make_unique<SyncTreeDevice> (&client, *registry, &volumes);
    }

    void TearDown() override
    {
        device.reset();
        peer.reset();
    }

    /** Waits until the link has written every packet it queued, then lets the console take them in. */
    bool linkSettled()
    {
        const auto link = device->getHidConnection();
        const bool drained = link != nullptr && runMessageLoopUntil ([&] { return link->getNumQueuedPackets() == 0; }, 20000);
        testsupport::runMessageLoopFor (250);
        return drained;
    }

    /** The session's arrival of a console: point the device at it and switch the link on. */
    bool linkUp()
    {
        device->targetDeviceId.set (consoleId);
        device->enabled.set (true);
        return runMessageLoopUntil ([this] { return device->synced.value; }, 10000);
    }

    testsupport::VolumeFixture fixture;
    std::vector<juce::StringArray> commands;
    bool ejectWorks = true;
    std::function<void()> onCommand;
    platform::LinuxVolumeSystem volumes { fixture.mountInfo(), fixture.sysfs(), [this] (const juce::StringArray& args) {
                                             commands.push_back (args);
                                             if (onCommand)
                                                 onCommand();
                                             return ejectWorks;
                                         } };

    ScriptedHidDevice* consoleDevice = nullptr;
    ScriptedHidDevice* otherDevice = nullptr;
    int consoleId = 0, otherId = 0;
    SyncMultiClient client;
    std::unique_ptr<testsupport::ScriptedConsole> peer;
    std::unique_ptr<SyncTreeDevice> device;
};
} // namespace

TEST_F (SyncTreeDeviceTest, EnablingSendsTheRequestAndTheConsoleTreeArrives)
{
    EXPECT_EQ (device->getHidConnection(), nullptr);

    int syncedChanges = 0, modeBefores = 0, modeChanges = 0;
    device->synced.changed.connect ([&] (bool) { ++syncedChanges; });
    device->transferMode.before.connect ([&] (TransferModeType) { ++modeBefores; });
    device->transferMode.changed.connect ([&] (TransferModeType) { ++modeChanges; });

    ASSERT_TRUE (linkUp());
    EXPECT_EQ (syncedChanges, 1);
    EXPECT_EQ (device->usbHostOnUsb2.value, 3);
    EXPECT_EQ ((int) device->outputMultiMode.value, 1);

    // the first report on the wire is the full-sync request, framed
    const auto written = consoleDevice->getWrittenBytes();
    ASSERT_FALSE (written.empty());
    Bytes expected (256, 0);
    const std::uint8_t head[] { 3, 4, 0, 0, 0, 0xAD, 0x10, 0xA7, 0xB0 };
    std::copy (std::begin (head), std::end (head), expected.begin());
    EXPECT_EQ (written.front(), expected);

    // a console change reaches the observable once, and is not echoed (the client's own messages so
    // far add the properties the device reads that the console's tree lacked)
    ASSERT_TRUE (linkSettled());
    const int appliedBefore = peer->changesApplied;
    modeBefores = modeChanges = 0;
    peer->state.getChildWithName (IDs::SYSTEM).setProperty (IDs::transferModeType, 1, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return (int) device->transferMode.value == 1; }));
    ASSERT_TRUE (linkSettled());
    EXPECT_EQ (modeBefores, 1);
    EXPECT_EQ (modeChanges, 1);
    EXPECT_EQ (peer->changesApplied, appliedBefore);

    // an application change reaches the console
    device->outputMultiMode.set (static_cast<OutputMultiModeType> (2));
    EXPECT_TRUE (runMessageLoopUntil ([this] { return (int) peer->state.getChildWithName (IDs::OUTPUT)[IDs::outputMultiMode] == 2; }));

    // a second full sync from the console while synced: adopted, and synced stays as it was
    const auto firstRoot = client.getRoot();
    peer->sendFullSync();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return client.getRoot() != firstRoot; }, 10000));
    testsupport::runMessageLoopFor (50);
    EXPECT_TRUE (device->synced.value);
    EXPECT_EQ (syncedChanges, 1);
}

TEST_F (SyncTreeDeviceTest, TransferModeChangeEjectsTheVolumeBeforeTheTreeWrite)
{
    ASSERT_TRUE (linkUp());

    juce::Array<juce::File> dravel, pads;
    ConsoleVolumes (volumes).findConsoleVolumeMarkers (dravel, pads);
    juce::File found;

    // switched off, a matching volume changes nothing
    device->enabled.set (false);
    ASSERT_TRUE (device->findVolumeForHidDevice ({}, pads, found));
    EXPECT_TRUE (device->volumePath.value.isEmpty());
    ASSERT_TRUE (linkUp());

    ASSERT_TRUE (device->findVolumeForHidDevice ({}, pads, found));
    EXPECT_EQ (found, fixture.media ("CONSOLE").getChildFile ("pads"));
    EXPECT_TRUE (commands.empty());
    EXPECT_EQ ((int) device->transferMode.value, 2);
    EXPECT_EQ (device->volumePath.value, found.getFullPathName());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return (int) peer->state.getChildWithName (IDs::SYSTEM)[IDs::transferModeType] == 2; }));

    std::vector<int> treeModeAtCommand;
    onCommand = [&] { treeModeAtCommand.push_back (treeTransferMode (client)); };

    device->transferMode.set (static_cast<TransferModeType> (0));
    ASSERT_EQ (commands.size(), 2u);
    EXPECT_EQ (commands[0][1], "unmount");
    EXPECT_EQ (commands[0][3], "/dev/sdb1");
    EXPECT_EQ (commands[1][1], "power-off");
    EXPECT_EQ (treeModeAtCommand, (std::vector<int> { 2, 2 })); // ejected while the tree still held the old mode
    EXPECT_EQ (treeTransferMode (client), 0);
    EXPECT_TRUE (device->volumePath.value.isEmpty());
    EXPECT_TRUE (runMessageLoopUntil ([this] { return (int) peer->state.getChildWithName (IDs::SYSTEM)[IDs::transferModeType] == 0; }));
}

TEST_F (SyncTreeDeviceTest, FailedEjectKeepsTheVolumeAndTheOldMode)
{
    ASSERT_TRUE (linkUp());
    device->volumePath.set (fixture.media ("CONSOLE").getChildFile ("Dravel").getFullPathName());
    ejectWorks = false;

    device->transferMode.set (static_cast<TransferModeType> (2));
    EXPECT_EQ (commands.size(), 1u); // the unmount failed: no power-off
    EXPECT_EQ (treeTransferMode (client), 0);
    EXPECT_FALSE (device->volumePath.value.isEmpty());

    // the observable returns to the console's mode without a second eject
    EXPECT_TRUE (runMessageLoopUntil ([this] { return (int) device->transferMode.value == 0; }));
    EXPECT_EQ (commands.size(), 1u);
    testsupport::runMessageLoopFor (100);
    EXPECT_EQ ((int) peer->state.getChildWithName (IDs::SYSTEM)[IDs::transferModeType], 0);

    // a volume the user has unmounted already is not in the way
    device->volumePath.set (fixture.media ("unmounted").getChildFile ("Dravel").getFullPathName());
    device->transferMode.set (static_cast<TransferModeType> (2));
    EXPECT_EQ (commands.size(), 1u);
    EXPECT_EQ (treeTransferMode (client), 2);
    EXPECT_TRUE (device->volumePath.value.isEmpty());
}

TEST_F (SyncTreeDeviceTest, DeviceIdSwitchesStopTheOldLink)
{
    ASSERT_TRUE (linkUp());
    auto first = device->getHidConnection();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isLinkRunning());

    // an id the registry does not know: link stopped, synced false, enabled kept
    device->targetDeviceId.set (12345);
    EXPECT_FALSE (first->isLinkRunning());
    EXPECT_FALSE (device->synced.value);
    EXPECT_TRUE (device->enabled.value);

    // back to the console: its connection is found again, not added twice, and runs again
    device->targetDeviceId.set (consoleId);
    EXPECT_EQ (device->getHidConnection(), first);
    EXPECT_EQ (client.getConnections().size(), 1u);
    EXPECT_TRUE (first->isLinkRunning());
    EXPECT_TRUE (runMessageLoopUntil ([this] { return device->synced.value; }, 10000));

    // known to known: the old link stops, the new device's link starts
    device->targetDeviceId.set (otherId);
    auto second = device->getHidConnection();
    ASSERT_NE (second, first);
    EXPECT_FALSE (first->isLinkRunning());
    EXPECT_TRUE (second->isLinkRunning());
    EXPECT_EQ (client.getConnections().size(), 2u);
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! otherDevice->getWrittenBytes().empty(); }));
}

TEST_F (SyncTreeDeviceTest, ALaterDeviceObjectReusesTheConnection)
{
    device->targetDeviceId.set (consoleId);
    auto connection = device->getHidConnection();
    device.reset();

    SyncTreeDevice again (&client, *registry, &volumes);
    again.targetDeviceId.set (consoleId);
    EXPECT_EQ (again.getHidConnection(), connection);
    EXPECT_EQ (client.getConnections().size(), 1u);

    // switching off stops the link first, then detaches
    again.enabled.set (true);
    again.enabled.set (false);
    EXPECT_FALSE (connection->isLinkRunning());
    EXPECT_FALSE (again.synced.value);
}
