/*
 * Exercises WirelessDevice against scripted devices: assigning targetDeviceId reads the device at
 * once, setting active starts timed polls, and local changes go out as sets. The tests script the
 * answers first, then target the device and compare the written commands and the values the object
 * holds. Timed polls run on another thread and post their values to the message thread, so a test
 * that needs those values runs the message loop before looking. The last tests change the target
 * or destroy the object while polls are under way.
 */
#include "ExchangeTestSupport.h"

#include <devices/wireless/WirelessDevice.h>
#include <support/MessageLoop.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace exchangetest;
using testsupport::ScriptedHidDevice;

namespace
{
// "9:3" for a report-9 packet of command 3, "1:B" for report-1 'B'.
std::vector<std::string> commandsOf (const ScriptedHidDevice& device)
{
    // Report 1 carries its command as a letter and the other reports as a number, so the second
    // byte is printed in two ways.
    std::vector<std::string> commands;
    for (const auto& report : device.getWrittenBytes())
        commands.push_back (std::to_string (report[0]) + ":"
                            + (report[0] == 1 ? std::string (1, static_cast<char> (report[1])) : std::to_string (report[1])));
    return commands;
}

// A device that answers the base's reads: battery, command-1 value, name and mode byte.
void answerReads (ScriptedHidDevice& device, std::uint8_t battery, const char* name, std::uint8_t mode)
{
    device.answer ({ 9, 0 }, { { { 9, 0, 0x41, battery } } });
    // The four bytes are in little-endian order, so command1Value becomes 0x04030201. The third
    // byte of the pattern, 1, marks a read; a set of the same command has 0 there and is left to
    // the general acknowledgement below.
    device.answer ({ 9, 1, 1 }, { { { 9, 1, 0x41, 0x01, 0x02, 0x03, 0x04 } } });
    Bytes nameReply { 9, 3, 0x41 };
    // The name is appended without a terminating zero.
    nameReply.insert (nameReply.end(), name, name + std::strlen (name));
    device.answer ({ 9, 3, 1 }, { { nameReply } });
    device.answer ({ 1, 'B' }, { { { 1, 'B', 0x41, mode } } });
    ScriptedHidRig::acknowledgeAll (device); // sets and mode writes
}

// Firmware below 1.0.0 speaks short packets.
class OldFirmwareKit final : public WirelessDevice
{
public:
    using WirelessDevice::WirelessDevice;
    // Polling has to end while this class still exists: once its destructor is done, a virtual
    // call from the poll thread would no longer reach the override below.
    ~OldFirmwareKit() override { stopPolling(); }
    bool usesShortPackets (FirmwareVersion firmware) const override { return firmware < FirmwareVersion { 1, 0, 0 }; }
};

// The order matters, because the tests compare it with the log as it was written: battery, command
// 1, name, then the mode byte.
const std::vector<std::string> fullRefresh { "9:0", "9:1", "9:3", "1:B" };
} // namespace

TEST (WirelessDevice, RefreshOnTargetThenPollsWhileActive)
{
    ScriptedHidRig rig;
    const auto rx = rig.plug (31, 65, "rx");
    answerReads (*rx.device, 77, "Rx", 1);

    WirelessDevice device (rig.registry());
    device.targetDeviceId = rx.id;

    // One refresh, and nothing it read was sent back.
    EXPECT_EQ (commandsOf (*rx.device), fullRefresh);
    EXPECT_EQ (device.batteryLevel.get(), 77);
    EXPECT_EQ (device.command1Value.get(), 0x04030201u);
    EXPECT_EQ (device.name.get(), "Rx");
    EXPECT_TRUE (device.modeFlag.get());
    EXPECT_FALSE (device.isPolling());

    rx.device->clearLog();
    device.active = true;
    // A poll reads only commands 0 and 1, so six writes stand for three polls.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rx.device->getWrittenBytes().size() >= 6; }, 5000));
    device.active = false;
    EXPECT_FALSE (device.isPolling());

    const auto log = rx.device->getWrittenReports();
    std::vector<std::string> polls;
    for (const auto& report : log)
        polls.push_back (std::to_string (report.bytes[1]));
    // Further polls may have been logged before active was cleared, so only the first six commands
    // are compared.
    EXPECT_EQ (std::vector<std::string> (polls.begin(), polls.begin() + 6),
               (std::vector<std::string> { "0", "1", "0", "1", "0", "1" })) << "polls only, no second refresh";
    // Each poll starts a period after the previous one began; its first exchange may have been a
    // little slower than the next one's.
    for (std::size_t i = 2; i + 1 < log.size(); i += 2)
        EXPECT_GE (log[i].time - log[i - 2].time, std::chrono::milliseconds (WirelessDevice::pollIntervalMs - 20));

    // The polls' values arrive on the message thread under the guard: no command goes out.
    const auto writes = rx.device->getWrittenBytes().size();
    testsupport::runMessageLoopFor (700);
    EXPECT_EQ (rx.device->getWrittenBytes().size(), writes) << "stopped";
}

TEST (WirelessDevice, PollAppliesOnTheMessageThread)
{
    ScriptedHidRig rig;
    const auto rx = rig.plug (31, 65, "rx");
    answerReads (*rx.device, 77, "Rx", 0);
    WirelessDevice device (rig.registry());
    device.targetDeviceId = rx.id;

    // The planted 3 differs from the scripted 77, so the moment at which the poll's value is
    // applied can be seen.
    device.batteryLevel = 3;
    EXPECT_TRUE (device.poll (false));
    EXPECT_EQ (device.batteryLevel.get(), 3) << "posted, not applied on the calling thread";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return device.batteryLevel.get() == 77; }, 2000));
}

TEST (WirelessDevice, ModeFlagOnlyForOne)
{
    // 2 and 255 are the telling cases: the flag is true for exactly 1, not for any nonzero byte.
    for (std::uint8_t mode : { 0, 1, 2, 255 })
    {
        ScriptedHidRig rig;
        const auto rx = rig.plug (31);
        answerReads (*rx.device, 1, "R", mode);
        WirelessDevice device (rig.registry());
        device.targetDeviceId = rx.id;
        EXPECT_EQ (device.modeFlag.get(), mode == 1) << int (mode);
    }
}

TEST (WirelessDevice, NewTargetRefreshesAndChoosesThePacketSize)
{
    ScriptedHidRig rig;
    auto description = [] (const char* serial, std::uint16_t version)
    {
        ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = 42;
        d.serialNumber = serial;
        d.versionNumber = version;
        return d;
    };
    // The packet size depends on the version the device reports: 0x0123 counts as 1.0.0 or later
    // and gets 36 bytes, while 0x0045 counts as earlier and gets 27.
    const auto recent = rig.plug (description ("recent", 0x0123));
    const auto old = rig.plug (description ("old", 0x0045));
    // Both devices need their answers before the first assignment below, since a new target is
    // read immediately.
    answerReads (*recent.device, 10, "A", 0);
    answerReads (*old.device, 20, "B", 0);

    OldFirmwareKit device (rig.registry());
    device.targetDeviceId = recent.id;
    EXPECT_EQ (device.getPacketSize(), 36);
    device.targetDeviceId = old.id;
    EXPECT_EQ (device.getPacketSize(), 27);
    EXPECT_EQ (commandsOf (*old.device), fullRefresh);
    EXPECT_EQ (device.name.get(), "B");
    EXPECT_EQ (device.getRole(), WirelessDevice::Role::Receiver);
}

TEST (WirelessDevice, ProductsThatReadLess)
{
    // For each product the table gives the commands a refresh writes and the role it resolves to.
    // An empty list does not imply a missing role: 105 and 106 have one but are not read.
    struct Case { std::uint16_t productId; std::vector<std::string> refresh; WirelessDevice::Role role; };
    const Case cases[] {
        { 41, fullRefresh, WirelessDevice::Role::Transmitter },
        { 105, {}, WirelessDevice::Role::Transmitter },
        { 106, {}, WirelessDevice::Role::Receiver },
        { 112, { "9:0", "9:3", "1:B" }, WirelessDevice::Role::Receiver },
        { 125, { "9:0" }, WirelessDevice::Role::Receiver },
        { 129, { "9:0" }, WirelessDevice::Role::Receiver },
        { 21, {}, WirelessDevice::Role::None },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.productId);
        ScriptedHidRig rig;
        const auto unit = rig.plug (c.productId);
        answerReads (*unit.device, 50, "U", 0);
        WirelessDevice device (rig.registry());
        device.targetDeviceId = unit.id;
        EXPECT_EQ (device.getRole(), c.role);
        EXPECT_EQ (commandsOf (*unit.device), c.refresh);
        // The poll reports failure for the three products whose refresh list is empty.
        EXPECT_EQ (device.poll (true), c.productId != 105 && c.productId != 106 && c.productId != 21);

        device.active = true;
        // Whether the timer runs depends on the role alone, so 105 and 106 count as polling even
        // though their polls return false.
        EXPECT_EQ (device.isPolling(), c.role != WirelessDevice::Role::None);
        device.active = false;
    }

    ScriptedHidRig rig;
    // The last argument is the vendor id. Product 31 would be a receiver under the usual vendor.
    const auto foreign = rig.plug (31, 65, "foreign", 0x1234);
    EXPECT_EQ (WirelessDevice::deviceRole (rig.registry(), foreign.id), WirelessDevice::Role::None)
        << "not listed under this vendor: absent";
}

TEST (WirelessDevice, LocalChangesAreSentOnce)
{
    ScriptedHidRig rig;
    const auto tx = rig.plug (41, 65, "tx");
    answerReads (*tx.device, 50, "Same", 0);
    WirelessDevice device (rig.registry());
    device.targetDeviceId = tx.id;

    // A second refresh that reads the name it already has emits nothing.
    int nameSignals = 0;
    // Connected after the first refresh, so only signals from the second one are counted. The
    // connection is declared after the counter it writes to and is therefore released first.
    sigslot::scoped_connection counting = device.name.changed.connect ([&] (const juce::String&) { ++nameSignals; });
    // Going through -1 makes the next assignment a change of target again, which triggers the
    // second refresh.
    device.targetDeviceId = -1;
    device.targetDeviceId = tx.id;
    EXPECT_EQ (nameSignals, 0);

    tx.device->clearLog();
    device.name = "Mic";
    // The padding brings the text to 11 characters, and each takes two bytes in UTF-8. The
    // property changes, but no packet is written for it.
    device.name = juce::String::fromUTF8 ("\xc3\xa9").paddedRight (0xe9, 11); // 22 bytes: not sent
    device.command1Value = 0x11223344;
    device.modeFlag = true;
    device.modeFlag = false;

    const auto log = tx.device->getWrittenBytes();
    // Five assignments give four writes, because the long name is left out.
    ASSERT_EQ (log.size(), 4u);
    EXPECT_EQ ((Bytes (log[0].begin(), log[0].begin() + 6)), (Bytes { 9, 3, 0, 'M', 'i', 'c' }));
    // 0x11223344 goes out with its low byte first, the same order in which the read is decoded.
    EXPECT_EQ ((Bytes (log[1].begin(), log[1].begin() + 7)), (Bytes { 9, 1, 0, 0x44, 0x33, 0x22, 0x11 }));
    // The flag's state is in the letter, 'Y' for true and 'N' for false; the byte after it is 1 in
    // both cases.
    EXPECT_EQ ((Bytes (log[2].begin(), log[2].begin() + 3)), (Bytes { 1, 'Y', 1 }));
    EXPECT_EQ ((Bytes (log[3].begin(), log[3].begin() + 3)), (Bytes { 1, 'N', 1 }));
}

// Re-targeting a polling object between two devices, over and over, while its timer thread polls.
// Each change waits for a poll in progress, so nothing reaches a device after the object has left it,
// and the values of the last target's polls are the ones that stay.
TEST (WirelessDevice, RetargetingWhilePollingLeavesTheOldDeviceAlone)
{
    ScriptedHidRig rig;
    const auto first = rig.plug (31, 65, "first");
    const auto second = rig.plug (41, 65, "second");
    answerReads (*first.device, 1, "F", 0);
    answerReads (*second.device, 2, "S", 1);

    WirelessDevice device (rig.registry());
    device.active = true;
    for (int i = 0; i < 100; ++i)
    {
        // Even rounds choose the first device and odd ones the second, so the last round, 99,
        // leaves the object on the second.
        device.targetDeviceId = (i % 2 == 0) ? first.id : second.id;
        // Every tenth round stays longer than a poll period, so that a timed poll can start there.
        // Those rounds are even, so the pause falls on the first device; the other rounds change
        // the target again straight away.
        if (i % 10 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (WirelessDevice::pollIntervalMs + 20));
    }
    // Taken after the last change of target, so a write to the first device with a later time
    // could only come from a poll that outlived its target.
    const auto left = std::chrono::steady_clock::now();
    const auto firstWrites = first.device->getWrittenReports().size();

    // Two polls of the last target, their values applied after everything posted before them.
    const auto secondWrites = second.device->getWrittenReports().size();
    // A poll writes two reads, hence four writes for two polls.
    ASSERT_TRUE (second.device->waitForWrites (secondWrites + 4, 5000));
    auto drained = std::make_shared<std::atomic<bool>> (false);
    // Messages are handled in the order they were posted, so once this flag is set, the values
    // posted earlier have been applied. The flag is shared with the callback, which may still be
    // queued if the wait below times out and the test returns.
    juce::MessageManager::callAsync ([drained] { *drained = true; });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([drained] { return drained->load(); }));

    EXPECT_TRUE (device.isPolling());
    EXPECT_EQ (first.device->getWrittenReports().size(), firstWrites);
    for (const auto& report : first.device->getWrittenReports())
        EXPECT_LE (report.time, left) << "written to the first device after the object left it";
    EXPECT_EQ (device.batteryLevel.get(), 2);
    // Polls do not read the name, so "S" comes from the refresh done when the target was assigned.
    EXPECT_EQ (device.name.get(), "S");
    EXPECT_TRUE (device.modeFlag.get());
}

// Destroying the object while its poll waits for a slow device waits for the poll; the values the poll
// then posts find the object gone and do nothing.
TEST (WirelessDevice, DestroyedWhilePolling)
{
    ScriptedHidRig rig;
    const auto rx = rig.plug (31, 65, "rx");
    answerReads (*rx.device, 9, "R", 0);

    auto device = std::make_unique<WirelessDevice> (rig.registry());
    device->targetDeviceId = rx.id;
    // Set after the target was assigned, so the refresh is not slowed down and only the poll meets
    // the late replies.
    rx.device->setLateByMs (300);
    rx.device->clearLog();
    device->active = true;
    // The first write shows that the poll has sent its battery read and is now waiting for the
    // delayed reply.
    ASSERT_TRUE (rx.device->waitForWrites (1, 3000));
    device.reset();
    const auto writes = rx.device->getWrittenBytes().size();
    EXPECT_EQ (writes, 2u) << "the poll ran to its end before the object went";
    // Gives the callbacks posted by the finished poll a chance to run now that the object is gone;
    // touching it would show up here.
    testsupport::runMessageLoopFor (200);
}
