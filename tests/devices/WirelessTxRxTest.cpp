/*
 * Tests the receiver and transmitter device classes against scripted HID units, and the
 * transmitter object that talks through a receiver. A poll reads on the calling thread and posts
 * what it read, so a test has to run the message queue before it looks at the values. A change
 * made in between outdates the posted status, which is then dropped. Values taken from a device
 * are set under a guard so that they aren't sent back, and the tests prove this by comparing the
 * log with the exact packets expected.
 */
#include "WirelessUnitScript.h"

#include <devices/wireless/WirelessRxDevice.h>
#include <devices/wireless/WirelessTxDevice.h>
#include <devices/wireless/WirelessTxThruDevice.h>
#include <support/MessageLoop.h>

#include <thread>

using namespace exchangetest;
using namespace wirelesstest;

namespace
{
constexpr std::uint16_t receiverProduct = 31;
constexpr std::uint16_t transmitterProduct = 41;

std::size_t countOf (const std::vector<Bytes>& packets, const Bytes& packet)
{
    return static_cast<std::size_t> (std::count (packets.begin(), packets.end(), packet));
}

/** Polls the object now and waits for its update to be applied (a poll posts it). */
template <typename Object>
bool pollAndApply (Object& object)
{
    // The poll just queues its update, so the messages run after it. The result is that of the
    // poll.
    const bool result = object.poll (false);
    drainMessages();
    return result;
}

/** A receiver on a scripted device whose transmitters are reachable: complete status records on both
    channels, names to read. */
struct ReceiverRig
{
    // The replies are scripted before targetDeviceId is set, because setting it starts the refresh
    // that reads them. Channel 0 answers on commands 11 and 15, channel 1 on 12 and 16.
    explicit ReceiverRig (bool hostControlled)
    {
        script.setGet (1, { 0x01, 0x02, 0x03, 0x04 });
        script.setGet (6, { 3 });
        for (std::uint8_t channel : { 0, 1 })
        {
            script.setGet (static_cast<std::uint8_t> (11 + channel),
                           statusRecord ({ "serial=" + juce::String (1000 + channel), "word=0x123", "product=41", "battery=80" }));
            script.setGet (static_cast<std::uint8_t> (15 + channel), nameField (channel == 0 ? "One" : "Two"));
        }
        receiver = std::make_unique<WirelessRxDevice> (rig.registry(), hostControlled);
        receiver->targetDeviceId = rx.id;
    }

    /** Polls until both transmitter objects are connected (the refresh has normally reached them
        already). */
    bool waitUntilReachable()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // Both calls are needed in each round: connected changes when the posted update runs,
            // not within poll. The result is false if ten seconds pass without both transmitters.
            receiver->poll (false);
            drainMessages();
            if (receiver->firstTransmitter->connected.get() && receiver->secondTransmitter->connected.get())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return false;
    }

    // The receiver is declared last and so destroyed first. A host-controlled one still writes a
    // packet as it goes, which needs the registry and the unit.
    ScriptedHidRig rig;
    ScriptedHidRig::Plugged rx = rig.plug (receiverProduct, 65, "rx");
    WirelessUnitScript script { *rx.device };
    std::unique_ptr<WirelessRxDevice> receiver;
};

/** A transmitter object on its own, pointed at a scripted receiver: the tests of its status path
    without the receiver's poll around it. */
struct ThruRig
{
    explicit ThruRig (int channel) : thru (rig.registry(), channel)
    {
        thru.targetDeviceId = rx.id;
        // Drops what setting the target has sent, so the tests start from an empty log.
        rx.device->clearLog();
    }

    void setRecord (const juce::StringArray& fields)
    {
        script.setGet (static_cast<std::uint8_t> (11 + thru.getChannel()), statusRecord (fields));
    }

    ScriptedHidRig rig;
    ScriptedHidRig::Plugged rx = rig.plug (receiverProduct, 65, "rx");
    WirelessUnitScript script { *rx.device };
    WirelessTxThruDevice thru;
};
} // namespace

// A host-controlled receiver ends its refresh by sending 20 with 1, and sends 20 with 0 when it is
// destroyed. Command 6 is neither read nor written, so a new command6Value stays inside the
// object.
TEST (WirelessRxDevice, HostControlledHoldsCommand20AndLeavesCommand6)
{
    {
        ReceiverRig r (true);
        const auto log = packetsOf (*r.rx.device);
        ASSERT_GE (log.size(), 3u);
        EXPECT_EQ (log.front(), (Bytes { 0, 1, 0 })) << "the base reads come first";
        EXPECT_EQ (log.back(), (Bytes { 20, 0, 1 }));
        EXPECT_EQ (packetsWithCommand (*r.rx.device, { 6, 20 }), (std::vector<Bytes> { { 20, 0, 1 } }));

        r.rx.device->clearLog();
        r.receiver->command6Value = 5;
        EXPECT_TRUE (packetsOf (*r.rx.device).empty());

        r.receiver.reset();
        EXPECT_EQ (packetsOf (*r.rx.device), (std::vector<Bytes> { { 20, 0, 0 } }));
    }
    {
        ReceiverRig r (true);
        // With the unit unplugged first, the destructor has nobody to send the closing packet to
        // and must stay silent.
        r.rig.remove (r.rx);
        r.rx.device->clearLog();
        r.receiver.reset();
        EXPECT_TRUE (r.rx.device->getWrittenBytes().empty()) << "absent: nothing";
    }
}

TEST (WirelessRxDevice, Command6ChangeSendsCommand6ThenCommand20)
{
    for (std::uint8_t value : { 0, 5 })
    {
        ReceiverRig r (false);
        // Going to 7 first makes both 0 and 5 a change. Command 20 then tells whether the value is
        // zero: 1 for 0, 0 for 5.
        r.receiver->command6Value = 7;
        r.rx.device->clearLog();
        r.receiver->command6Value = value;
        EXPECT_EQ (packetsOf (*r.rx.device), (std::vector<Bytes> { { 6, 0, value }, { 20, 0, static_cast<std::uint8_t> (value == 0 ? 1 : 0) } }))
            << int (value);
    }
}

TEST (WirelessRxDevice, PollAcrossAChangeIsDroppedAndSuspensionHidesTransmitters)
{
    ReceiverRig r (false);
    EXPECT_EQ (r.receiver->command6Value.get(), 3) << "read by the refresh";
    ASSERT_TRUE (r.waitUntilReachable());

    // Read before the change reached the device: dropped whole.
    r.script.setGet (6, { 9 });
    r.script.setGet (11, statusRecord ({ "product=0" }));
    // The poll has read 9 and an empty first channel, but its update is still queued when
    // command6Value becomes 5. Applying it would put the older state over the user's change, so
    // the channel status is dropped along with the 9.
    EXPECT_TRUE (r.receiver->poll (false));
    r.receiver->command6Value = 5;
    drainMessages();
    EXPECT_EQ (r.receiver->command6Value.get(), 5);
    EXPECT_TRUE (r.receiver->firstTransmitter->connected.get());

    // The script still answers 9 whatever was written, so a poll with no change in between brings
    // in both readings.
    EXPECT_TRUE (pollAndApply (*r.receiver));
    EXPECT_EQ (r.receiver->command6Value.get(), 9);
    EXPECT_FALSE (r.receiver->firstTransmitter->connected.get()) << "an empty channel";
    EXPECT_TRUE (r.receiver->secondTransmitter->connected.get());

    r.receiver->transmittersSuspended = true;
    EXPECT_TRUE (pollAndApply (*r.receiver));
    EXPECT_FALSE (r.receiver->secondTransmitter->connected.get());

    // A failed command-6 read fails the poll: nothing is applied.
    r.receiver->transmittersSuspended = false;
    r.script.refuseGet (6);
    // Suspension is lifted and channel 1 still has a complete record, yet the object stays
    // unconnected: the refused command 6 keeps the transmitters' status from being applied too.
    EXPECT_FALSE (pollAndApply (*r.receiver));
    EXPECT_FALSE (r.receiver->secondTransmitter->connected.get());
}

TEST (WirelessRxDevice, TransmittersFollowTheTargetAndTakeTheCommand1Value)
{
    ReceiverRig r (false);
    EXPECT_EQ (r.receiver->firstTransmitter->targetDeviceId.get(), r.rx.id);
    EXPECT_EQ (r.receiver->secondTransmitter->getExchangeTarget(), r.rx.id);
    EXPECT_EQ (r.receiver->secondTransmitter->getRole(), WirelessDevice::Role::Receiver);
    EXPECT_FALSE (r.receiver->firstTransmitter->isPolling());

    ASSERT_TRUE (r.waitUntilReachable());
    EXPECT_EQ (r.receiver->firstTransmitter->name.get(), "One");
    EXPECT_EQ (r.receiver->secondTransmitter->name.get(), "Two");
    // The scripted bytes 1, 2, 3, 4 are taken low byte first.
    EXPECT_EQ (r.receiver->secondTransmitter->command1Value.get(), 0x04030201u);
    // Commands 13 and 14 relay changes to the two channels, 15 and 16 carry their names. If the
    // total equals the number of name reads, none of these packets was a write.
    EXPECT_TRUE (packetsWithCommand (*r.rx.device, { 13, 14, 15, 16 }).size() == countOf (packetsOf (*r.rx.device), { 15, 1, 0 })
                                                                                       + countOf (packetsOf (*r.rx.device), { 16, 1, 0 }))
        << "name reads only: nothing read was sent back";

    // Short packets chosen for the receiver reach the objects; a new target chooses the receiver's
    // size again, and theirs with it.
    EXPECT_EQ (r.receiver->setShortPackets (true), 27);
    EXPECT_EQ (r.receiver->firstTransmitter->getPacketSize(), 27);
    // The same id again would be no change and keep the 27-byte size, hence the step over -1.
    r.receiver->targetDeviceId = -1;
    r.receiver->targetDeviceId = r.rx.id;
    EXPECT_EQ (r.receiver->getPacketSize(), 36);
    EXPECT_EQ (r.receiver->firstTransmitter->getPacketSize(), 36);

    r.receiver->targetDeviceId = -1;
    EXPECT_EQ (r.receiver->secondTransmitter->getExchangeTarget(), -1);
}

TEST (WirelessRxDevice, PollsOnItsTimerWhileActive)
{
    ReceiverRig r (false);
    r.receiver->active = true;
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return r.receiver->secondTransmitter->connected.get(); }, 10000));
    r.receiver->active = false;
}

TEST (WirelessTxThruDevice, AppliesTheFieldsOfIndependentlyPackedRecords)
{
    ThruRig t (0);
    for (const auto& line : runScript (MIXORA_TRANSMITTER_STATUS_SCRIPT))
    {
        const auto words = juce::StringArray::fromTokens (line, " ", "");
        // A line holds the packet size, the record in hex and then, from word 2 on, the values
        // packed into it. Word 14 is field 12, the product id, and 0 there means that no
        // transmitter is present.
        if (words[0] != "36" || words[14] == "0")
            continue; // full records of a present transmitter only
        SCOPED_TRACE (line.toStdString());
        t.script.setGet (11, bytesFromHex (words[1]));
        t.rx.device->clearLog();
        ASSERT_TRUE (pollAndApply (t.thru));

        auto field = [&] (int i) { return words[i + 2].getLargeIntValue(); };
        EXPECT_EQ (t.thru.serialText.get(), words[2]);
        EXPECT_EQ (t.thru.firmwareVersion.get(), (FirmwareVersion { static_cast<std::uint8_t> (field (1)), static_cast<std::uint8_t> (field (2)),
                                                                    static_cast<std::uint8_t> (field (3)) }));
        EXPECT_EQ (t.thru.WirelessQuibrelLockMute::value.get(), field (4) != 0);
        EXPECT_EQ (t.thru.command6Value.get(), field (6));
        EXPECT_EQ (static_cast<int> (t.thru.WirelessLEDsBrightness::value.get()), field (8));
        EXPECT_EQ (t.thru.WirelessLavGain::value.get(), field (10));
        EXPECT_EQ (t.thru.batteryLevel.get(), field (11));
        EXPECT_EQ (t.thru.transmitterProductId.get(), field (12));
        EXPECT_EQ (static_cast<int> (t.thru.WirelessGainAssist::mode.get()), field (13));
        EXPECT_EQ (t.thru.WirelessGainAssist::level.get(), field (15));
        // The status read is the one packet in the log. Without the guard, gain, LED brightness
        // and the other changes would have been relayed to the transmitter they came from.
        EXPECT_EQ (packetsOf (*t.rx.device), (std::vector<Bytes> { { 11, 1, 0 } })) << "applied under the guard";
    }
}

TEST (WirelessTxThruDevice, ProductClassesDecideTheModeFlags)
{
    // Class B: recording flag C is read, A not sent; high-pass and time-out come from the status.
    ThruRig t (1);
    // The word holds one hex digit per part of the version: 0x231 is 2.3.1. The value 0x05 turns
    // the time-out on and gives high-pass 2, and recC gives recording mode 3.
    t.setRecord ({ "product=95", "serial=7", "word=0x231", "recC=1", "timeoutHpf=0x05", "button=1" });
    ASSERT_TRUE (pollAndApply (t.thru));
    EXPECT_EQ (static_cast<int> (t.thru.WirelessRecMode::value.get()), 3);
    EXPECT_EQ (static_cast<int> (t.thru.WirelessHpf::value.get()), 2);
    EXPECT_TRUE (t.thru.WirelessTimeoutEnabled::value.get());
    EXPECT_EQ (static_cast<int> (t.thru.WirelessButtonMode::value.get()), 1);
    EXPECT_EQ (t.thru.firmwareVersion.get(), (FirmwareVersion { 2, 3, 1 }));

    // Other classes leave high-pass and time-out alone.
    t.setRecord ({ "product=61", "serial=7", "word=0x231", "recA=1", "timeoutHpf=0x00" });
    ASSERT_TRUE (pollAndApply (t.thru));
    EXPECT_EQ (static_cast<int> (t.thru.WirelessRecMode::value.get()), 2);
    EXPECT_TRUE (t.thru.WirelessTimeoutEnabled::value.get());
}

// A poll that finds product 0 returns false and clears the channel, with command 27 for channel 1.
// Three such polls in a row still send it once.
TEST (WirelessTxThruDevice, EmptyChannelIsClearedOnceUntilConnectedChanges)
{
    ThruRig t (1);
    t.setRecord ({ "product=0" });
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (pollAndApply (t.thru));
    EXPECT_EQ (packetsWithCommand (*t.rx.device, { 27 }), (std::vector<Bytes> { { 27, 0, 0 } }));

    // Toggling connected arms the clear again. The log has not been emptied since the first clear,
    // so the count goes from 1 to 2.
    t.thru.connected = true;
    t.thru.connected = false;
    EXPECT_FALSE (pollAndApply (t.thru));
    EXPECT_EQ (packetsWithCommand (*t.rx.device, { 27 }).size(), 2u);
}

TEST (WirelessTxThruDevice, PeriodicClearOnEvery61stPoll)
{
    // The count starts again after each clear: 61, then 122, and the next would be 183, beyond the
    // 130 polls made here. The record is that of a present transmitter, so the clear comes from
    // periodicClear and not from an empty channel.
    ThruRig t (0);
    t.thru.periodicClear = true;
    t.setRecord ({ "product=41", "serial=5", "word=0x100" });
    std::vector<int> clearedAt;
    for (int poll = 1; poll <= 130; ++poll)
    {
        t.rx.device->clearLog();
        ASSERT_TRUE (t.thru.poll (false));
        if (! packetsWithCommand (*t.rx.device, { 26 }).empty())
            clearedAt.push_back (poll);
    }
    EXPECT_EQ (clearedAt, (std::vector<int> { 61, 122 }));
    drainMessages();
}

// After a failed poll, good answers still count as failures for a while: 1150 ms for the full
// status, 750 ms for the compact one. The window opens somewhere between beforeFailure and
// failedAt, so the early check measures from the first and the late check from the second.
TEST (WirelessTxThruDevice, GoodReadsInsideTheFailureWindowAreIgnored)
{
    struct Case { bool compact; int windowMs; };
    for (const auto& c : { Case { false, 1150 }, Case { true, 750 } })
    {
        SCOPED_TRACE (c.compact ? "compact" : "full");
        ThruRig t (0);
        auto poll = [&] { return c.compact ? t.thru.pollCompact (false) : t.thru.poll (false); };
        const auto record = statusRecord ({ "product=41", "serial=5", "word=0x100" }); // before the clock runs
        t.script.refuseGet (11); // and no compact status: no answer
        const auto beforeFailure = std::chrono::steady_clock::now();
        EXPECT_FALSE (poll());
        const auto failedAt = std::chrono::steady_clock::now();

        t.script.setGet (11, record);
        t.script.setCompactStatus (0, { 0, 0x21, 0x01, 0, 0, 0, 0, 0, 50, 1, 0 });
        // A third of the window is 383 ms for the full status and 250 ms for the compact one, well
        // before its end unless the failed poll itself took longer.
        std::this_thread::sleep_until (beforeFailure + std::chrono::milliseconds (c.windowMs / 3));
        const bool inside = poll();
        // Only a poll that ended inside the window was surely judged inside it (a loaded machine may
        // take longer over the exchange).
        if (std::chrono::steady_clock::now() - beforeFailure < std::chrono::milliseconds (c.windowMs))
        {
            EXPECT_FALSE (inside);
        }
        std::this_thread::sleep_until (failedAt + std::chrono::milliseconds (c.windowMs + 50));
        EXPECT_TRUE (poll());
        drainMessages();
    }
}

TEST (WirelessTxThruDevice, NamesShownForTheKits)
{
    struct Case { int product; const char* reported; const char* shown; };
    // The suffix depends on product and reported name together: 95 gets it for both names, 86 for
    // Kestal alone and 41 not for Kestal. The whole name has to match, so "Penrik 2" stays as it
    // is.
    const Case cases[] {
        { 95, "Penrik", "Penrik TX" }, { 86, "Penrik", "Penrik" },    { 86, "Kestal", "Kestal TX" },
        { 95, "Kestal", "Kestal TX" }, { 41, "Kestal", "Kestal" },    { 95, "Penrik 2", "Penrik 2" },
    };
    ThruRig t (0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reported + std::string (" on ") + std::to_string (c.product));
        t.setRecord ({ "product=" + juce::String (c.product), "serial=9", "word=0x100" });
        t.script.setGet (15, nameField (c.reported));
        // The poll has to come before the name read: the status it reads supplies the product that
        // decides the suffix, and tells whether the name is read at all.
        ASSERT_TRUE (t.thru.poll (false));
        ASSERT_TRUE (t.thru.readTransmitterName());
        drainMessages();
        EXPECT_EQ (t.thru.name.get(), c.shown);
    }

    // An incomplete status (serial number 0) skips the name read.
    t.setRecord ({ "product=41", "serial=0", "word=0x100" });
    t.rx.device->clearLog();
    ASSERT_TRUE (t.thru.poll (false));
    EXPECT_TRUE (t.thru.statusIncomplete);
    // Leaving the name out isn't a failure, so the result is still true.
    EXPECT_TRUE (t.thru.readTransmitterName());
    EXPECT_EQ (packetsWithCommand (*t.rx.device, { 15 }).size(), 0u);
    drainMessages();
}

TEST (WirelessTxThruDevice, StatusHoldFreezesTheObject)
{
    ThruRig t (1);
    t.setRecord ({ "product=41", "serial=5", "word=0x100", "battery=10", "lav=3" });
    ASSERT_TRUE (pollAndApply (t.thru));

    t.thru.statusHold = true;
    // Setting the hold again is no change, so one packet goes out, not two.
    t.thru.statusHold = true;
    EXPECT_EQ (packetsWithCommand (*t.rx.device, { 14 }), (std::vector<Bytes> { { 14, 30, 1 } }));

    t.setRecord ({ "product=86", "serial=6", "word=0x200", "battery=90", "lav=4", "c6=2" });
    t.rx.device->clearLog();
    // A held object still polls with success but applies nothing: battery 10 and product 41 stay,
    // although the record now says 90 and 86.
    ASSERT_TRUE (pollAndApply (t.thru));
    EXPECT_EQ (t.thru.batteryLevel.get(), 10);
    EXPECT_EQ (t.thru.WirelessLavGain::value.get(), 3);
    EXPECT_EQ (t.thru.transmitterProductId.get(), 41);
    EXPECT_EQ (t.thru.serialText.get(), "5");
    EXPECT_EQ (t.thru.command6Value.get(), 0);

    // The log was last cleared before the held poll, so the final check for command 14 covers that
    // poll, the release and the poll after it.
    t.thru.statusHold = false;
    ASSERT_TRUE (pollAndApply (t.thru));
    EXPECT_EQ (t.thru.batteryLevel.get(), 90);
    EXPECT_EQ (packetsWithCommand (*t.rx.device, { 14 }).size(), 0u) << "releasing sends nothing";
}

TEST (WirelessTxThruDevice, ChangeCrossingAStatusDropsIt)
{
    ThruRig t (0);
    t.setRecord ({ "product=41", "serial=5", "word=0x100", "lav=3" });
    ASSERT_TRUE (t.thru.poll (false));
    // The status with lav=3 has been read but is still queued here. The 7 goes out at once, and
    // the older reading is dropped when the messages run.
    t.thru.WirelessLavGain::value = 7; // relayed through 13
    drainMessages();
    EXPECT_EQ (t.thru.WirelessLavGain::value.get(), 7);
    EXPECT_EQ (packetsWithCommand (*t.rx.device, { 13 }), (std::vector<Bytes> { { 13, 8, 7 } }));

    // The scripted record still says 3, so a poll with no change in between replaces the 7.
    ASSERT_TRUE (pollAndApply (t.thru));
    EXPECT_EQ (t.thru.WirelessLavGain::value.get(), 3);
}

TEST (WirelessTxThruDevice, CompactStatus)
{
    ThruRig t (1);
    auto pollCompactAndApply = [&]
    {
        const bool result = t.thru.pollCompact (false);
        drainMessages();
        return result;
    };
    // Firmware word 0x0121, battery 50, LED code 1 (254), noise reduction 2: not a mode of the device.
    t.script.setCompactStatus (1, { 0, 0x21, 0x01, 0, 0, 0, 0, 0, 50, 1, 2 });
    ASSERT_TRUE (pollCompactAndApply());
    // Command 81 counts channels from 1, so channel 1 goes out as 2, followed by mode 0 in place
    // of the invalid one. This correction doesn't touch the value the object shows.
    EXPECT_EQ (packetsWithCommand (*t.rx.device, { 81 }), (std::vector<Bytes> { { 81, 2, 0 } }));
    EXPECT_EQ (static_cast<int> (t.thru.noiseReductionMode.get()), 2) << "still shown from this status";
    // Neither 105 nor FFFFFFFF is in the scripted bytes: the object fills them in for a compact
    // status and marks the status as incomplete.
    EXPECT_EQ (t.thru.transmitterProductId.get(), 105);
    EXPECT_EQ (t.thru.serialText.get(), "FFFFFFFF");
    EXPECT_EQ (t.thru.batteryLevel.get(), 50);
    EXPECT_EQ (static_cast<int> (t.thru.WirelessLEDsBrightness::value.get()), 254);
    EXPECT_EQ (t.thru.firmwareVersion.get(), (FirmwareVersion { 1, 2, 1 }));
    EXPECT_TRUE (t.thru.statusIncomplete);

    // A valid mode sends nothing; a user's mode goes to command 81 with the channel.
    t.script.setCompactStatus (1, { 0, 0x21, 0x01, 0, 0, 0, 0, 0, 50, 1, 6 });
    t.rx.device->clearLog();
    ASSERT_TRUE (pollCompactAndApply());
    EXPECT_EQ (static_cast<int> (t.thru.noiseReductionMode.get()), 6);
    t.thru.noiseReductionMode = WirelessDevice::NoiseReductionMode { 3 };
    // The compact poll itself doesn't show up in packetsOf, so the user's change is the one packet
    // listed.
    EXPECT_EQ (packetsOf (*t.rx.device), (std::vector<Bytes> { { 81, 2, 3 } }));

    // No transmitter on the channel.
    t.script.setCompactStatus (1, { 0, 0, 0, 0, 0, 0, 0, 0, 50, 1, 0 });
    EXPECT_FALSE (t.thru.pollCompact (false));
    drainMessages();
}

TEST (WirelessTxThruDevice, SendersGoThroughTheReceiver)
{
    ThruRig t (1);
    {
        // Under the guard a sender reports success without writing, so a value taken from a status
        // isn't echoed and doesn't count as failed.
        const WirelessDevice::GuardScope scope (t.thru.refreshGuard);
        EXPECT_TRUE (t.thru.sendCommand6 (4));
    }
    EXPECT_TRUE (t.rx.device->getWrittenBytes().empty());

    t.thru.command6Value = 4;
    t.thru.command1Value = 0x11223344;
    t.thru.name = "Tx";
    t.thru.identify = true;
    t.thru.WirelessGainAssist::mode = WirelessDevice::GainAssistMode { 5 };
    t.thru.WirelessHpf::value = HighPassFiltrable { 2 };
    const auto log = packetsOf (*t.rx.device);
    // The packets are cut to three bytes, so longer values show just their start: 0x44 is the low
    // byte of 0x11223344, and 'T' the first letter of the name. The values of commands 6 and 1
    // travel inside command 14, the relay for channel 1; the other changes here have commands of
    // their own.
    const std::vector<Bytes> expected { { 14, 24, 4 }, { 14, 7, 0x44 }, { 16, 0, 'T' }, { 7, 0, 1 }, { 23, 0, 5 }, { 44, 0, 2 } };
    EXPECT_EQ (log, expected);
    EXPECT_TRUE (t.thru.pendingChange);
}

TEST (WirelessTxDevice, RefreshReadsCommand6AndTheVolumeSerial)
{
    ScriptedHidRig rig;
    const auto tx = rig.plug (transmitterProduct, 65, "tx");
    WirelessUnitScript script (*tx.device);
    script.setGet (6, { 7 });
    script.setVolumeSerial (0x11223344);

    WirelessTxDevice device (rig.registry());
    EXPECT_TRUE (device.isTransmitter());
    device.targetDeviceId = tx.id;
    EXPECT_EQ (device.command6Value.get(), 7);
    EXPECT_EQ (device.volumeSerial.get(), 0x11223344u);
    EXPECT_EQ (packetsWithCommand (*tx.device, { 6 }), (std::vector<Bytes> { { 6, 1, 0 } })) << "nothing read is sent back";

    // A refused serial leaves the value; a change of command 6 is sent.
    script.setVolumeSerial (std::nullopt);
    // The target goes through -1 because the same id again would be no change and start no second
    // refresh.
    device.targetDeviceId = -1;
    device.targetDeviceId = tx.id;
    EXPECT_EQ (device.volumeSerial.get(), 0x11223344u);
    tx.device->clearLog();
    device.command6Value = 2;
    device.identify = true;
    EXPECT_EQ (packetsOf (*tx.device), (std::vector<Bytes> { { 6, 0, 2 }, { 7, 0, 1 } }));

    // Without a target, identify sends nothing.
    device.targetDeviceId = -1;
    tx.device->clearLog();
    device.identify = false;
    EXPECT_TRUE (tx.device->getWrittenBytes().empty());
}

TEST (WirelessTxDevice, DeviceModeEndsHalfASecondAfterTheRefresh)
{
    ScriptedHidRig rig;
    const auto tx = rig.plug (transmitterProduct, 65, "tx");
    WirelessUnitScript script (*tx.device);
    // The refresh picks this byte up and sets modeFlag; the command that ends the mode is then due
    // after the delay.
    script.setModeByte (1);

    auto modeOffs = [&]
    {
        std::vector<testsupport::WrittenReport> found;
        for (const auto& r : tx.device->getWrittenReports())
            if (r.bytes[0] == 1 && r.bytes[1] == 'N')
                found.push_back (r);
        return found;
    };

    {
        WirelessTxDevice device (rig.registry());
        device.targetDeviceId = tx.id;
        ASSERT_TRUE (device.modeFlag.get());
        // The last report of the refresh was written before the delay began, so the time measured
        // from it can't be shorter than the delay.
        const auto refreshed = tx.device->getWrittenReports().back().time;
        EXPECT_TRUE (modeOffs().empty());
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! modeOffs().empty(); }, 10000));
        // Another 100 ms of messages would show a repeated command; one is expected.
        testsupport::runMessageLoopFor (100);
        const auto sent = modeOffs();
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].bytes[2], 0) << "byte 1 = 0";
        EXPECT_GE (sent[0].time - refreshed, std::chrono::milliseconds (WirelessTxDevice::modeOffDelayMs));
    }

    tx.device->clearLog();
    {
        WirelessTxDevice device (rig.registry());
        device.targetDeviceId = tx.id;
    }
    // The object is gone before its timer is due. Running past the delay shows that nothing is
    // sent for it any more, although the device's mode was never ended.
    runTimersDueWithin (WirelessTxDevice::modeOffDelayMs + 100);
    EXPECT_TRUE (modeOffs().empty()) << "destroyed before the delay passed";
}
