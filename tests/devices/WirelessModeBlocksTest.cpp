/*
 * Tests the mode blocks that a wireless device class inherits beside WirelessDevice: recording
 * mode, button mode, output gain and two kinds of pairing. Three small classes combine the blocks
 * and share one scripted unit, so a test drives a block through its values and compares the flag
 * writes and reads in the unit's log. The helpers that read the log also empty it, so a comparison
 * covers what happened since the previous one. The unit answers from what the test scripted and
 * doesn't remember what is written to it.
 */
#include "ExchangeTestSupport.h"

#include <devices/wireless/NolvarPairing.h>
#include <devices/wireless/WirelessButtonMode.h>
#include <devices/wireless/WirelessGainMode.h>
#include <devices/wireless/WirelessPairing.h>
#include <devices/wireless/WirelessRecMode.h>
#include <support/MessageLoop.h>

using namespace exchangetest;
using Recording = WirelessDevice::RecordingModeType;
using Button = WirelessDevice::ButtonModeType;
using Mode = WirelessDevice::OutputGainMode;
using Coarse = WirelessDevice::CoarseGain;
using Fine = WirelessDevice::OutputFineGain;
using Pairing = WirelessDevice::PairingState;

namespace
{
// A transmitter with the recording mode alone (flags A 5, B 13, C 15).
class PlainTransmitter final : public WirelessDevice, public WirelessRecMode
{
public:
    // The block gets its device and the codes of flags A, B and C. The tests switch sendsA off to
    // see the sequence without A.
    explicit PlainTransmitter (HidDevices& registry)
        : WirelessDevice (registry), WirelessRecMode (this, 5, 13, 15, 0, false)
    {
        readsC = true;
        sendsA = true;
    }
    // Polling has to stop in this body, the last point at which the whole object exists: bases go
    // in reverse order, so the recording block is destroyed before WirelessDevice.
    ~PlainTransmitter() override { stopPolling(); }
    using WirelessDevice::refresh;
};

// A transmitter whose button mode follows its recording mode (flags A 5, B 13, C 15; buttons A 10, B 4).
class LinkedTransmitter final : public WirelessDevice, public WirelessRecMode, public WirelessButtonMode
{
public:
    // The button block gets a pointer to the recording block's value. WirelessRecMode stands
    // before WirelessButtonMode in the base list, so that value is constructed before the button
    // block and outlives it.
    explicit LinkedTransmitter (HidDevices& registry)
        : WirelessDevice (registry),
          WirelessRecMode (this, 5, 13, 15, 0, false),
          WirelessButtonMode (this, 1, &(WirelessRecMode::value), 10, 4, 0, false)
    {
        readsC = true;
        sendsA = true;
        allowsRecordingLink = true;
    }
    ~LinkedTransmitter() override { stopPolling(); }
    using WirelessDevice::refresh;
};

// A receiver with a plain button mode (variant 0), the output gain and both pairing forms.
class Receiver final : public WirelessDevice, public WirelessButtonMode, public WirelessGainMode, public WirelessPairing, public NolvarPairing
{
public:
    // Variant 0 is given no recording value to follow, hence the null pointer.
    explicit Receiver (HidDevices& registry)
        : WirelessDevice (registry),
          WirelessButtonMode (this, 0, nullptr, 10, 4, 0, false),
          WirelessGainMode (this),
          WirelessPairing (this),
          NolvarPairing (this)
    {
    }
    ~Receiver() override { stopPolling(); }
    using WirelessDevice::poll;
    using WirelessDevice::refresh;
};

// Flag writes as "code=value" and reads as "rcode", in order.
std::vector<std::string> flagWrites (testsupport::ScriptedHidDevice& device)
{
    std::vector<std::string> writes;
    for (const auto& report : device.getWrittenBytes())
    {
        // Byte 1 is the code, and 1 in byte 2 marks a read: { 9, 13, 0, 1 } becomes "13=1", and {
        // 9, 10, 1, 0 } becomes "r10".
        std::string entry = report[2] == 1 ? std::string ("r") : std::string();
        entry += std::to_string (report[1]);
        if (report[2] != 1)
        {
            entry += '=';
            entry += std::to_string (report[3]);
        }
        writes.push_back (entry);
    }
    device.clearLog();
    return writes;
}

class ModeBlocksTest : public ::testing::Test
{
protected:
    ModeBlocksTest()
    {
        // The acknowledgements come first because setting targetDeviceId makes the objects read.
        // Clearing the log at the end keeps those reads out of the tests.
        ScriptedHidRig::acknowledgeAll (*unit.device, Bytes (8, 0));
        plain.targetDeviceId = unit.id;
        transmitter.targetDeviceId = unit.id;
        receiver.targetDeviceId = unit.id;
        unit.device->clearLog();
    }

    // Answers reads of these codes with these bytes (and acknowledges everything else).
    void deviceFlags (std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> flags)
    {
        // Shared with the handler, which outlives this call. A write doesn't change the table, so
        // a later read still gives the value set here.
        auto table = std::make_shared<std::map<std::uint8_t, std::uint8_t>> (flags.begin(), flags.end());
        auto* device = unit.device;
        device->onWrite ([device, table] (const Bytes& report)
        {
            // A table value goes out for a read of a listed code on report 9; other reports are
            // acknowledged with 0.
            const bool isRead = report[0] == 9 && report[2] == 1 && table->count (report[1]) != 0;
            device->pushInputReport ({ report[0], report[1], 0x41, isRead ? table->at (report[1]) : std::uint8_t { 0 } });
        });
    }

    // The order of these members matters: the objects take the registry in their constructors, and
    // they are destroyed before the unit and the rig.
    ScriptedHidRig rig;
    ScriptedHidRig::Plugged unit = rig.plug (41, 65, "unit");
    PlainTransmitter plain { rig.registry() };
    LinkedTransmitter transmitter { rig.registry() };
    Receiver receiver { rig.registry() };
};
} // namespace

TEST_F (ModeBlocksTest, RecordingModeWritesItsFlags)
{
    struct Case { int mode; bool sendsA; std::vector<std::string> writes; };
    // B goes out first, then A, then C. Mode 1 sets A and B, mode 2 just A, mode 3 just C and mode
    // 0 none. With sendsA off the A write is left out, so mode 2 then puts nothing but zeros on
    // the wire.
    const Case cases[] {
        { 1, true, { "13=1", "5=1", "15=0" } },
        { 3, true, { "13=0", "5=0", "15=1" } },
        { 2, true, { "13=0", "5=1", "15=0" } },
        { 0, true, { "13=0", "5=0", "15=0" } },
        { 2, false, { "13=0", "15=0" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        plain.sendsA = c.sendsA;
        plain.WirelessRecMode::value = Recording { c.mode };
        EXPECT_EQ (flagWrites (*unit.device), c.writes);
    }

    // A failed B ends the sequence.
    plain.sendsA = true;
    // Nothing is acknowledged from here on, so the write of 13 fails and 5 and 15 aren't tried:
    // one report in the log, not three.
    unit.device->onWrite ({});
    unit.device->setSilent (true);
    plain.WirelessRecMode::value = Recording { 1 };
    EXPECT_EQ (unit.device->getWrittenBytes().size(), 1u);
}

TEST_F (ModeBlocksTest, RecordingModeReadsItsFlags)
{
    struct Case { std::uint8_t a, b, c; int mode; };
    // B gives mode 1 whether or not A is set, C gives mode 3 even with A set, and A alone gives
    // mode 2.
    for (const auto& k : { Case { 0, 1, 0, 1 }, Case { 1, 0, 1, 3 }, Case { 1, 1, 0, 1 }, Case { 1, 0, 0, 2 }, Case { 0, 0, 0, 0 } })
    {
        deviceFlags ({ { 5, k.a }, { 13, k.b }, { 15, k.c } });
        plain.WirelessRecMode::refresh();
        EXPECT_EQ (static_cast<int> (plain.WirelessRecMode::value.get()), k.mode) << int (k.a) << int (k.b) << int (k.c);
    }
    unit.device->clearLog();

    // Mode 2 with A unwritten: what the device held decides the read-back.
    plain.sendsA = false;
    // Writing mode 2 sends 13=0 and 15=0 but no 5=1. The device still reports A as 0, so the
    // read-back is mode 0.
    deviceFlags ({ { 5, 0 }, { 13, 0 }, { 15, 0 } });
    plain.WirelessRecMode::value = Recording { 2 };
    plain.WirelessRecMode::refresh();
    EXPECT_EQ (static_cast<int> (plain.WirelessRecMode::value.get()), 0);
}

TEST_F (ModeBlocksTest, ButtonModeFlags)
{
    // With the link on, mode 3 would also set the recording mode, and its writes would mix with
    // the button flags.
    transmitter.allowsRecordingLink = false;
    struct Case { const char* label; bool onTransmitter; int mode; std::vector<std::string> writes; };
    // Mode 2 clears B on the transmitter but leaves it at 1 on the receiver. Transmitter modes 0
    // and 3 send the same flags, so the flags by themselves can't tell them apart.
    const Case cases[] {
        { "transmitter 1", true, 1, { "10=1", "4=1" } },
        { "transmitter 2", true, 2, { "10=0", "4=0" } },
        { "transmitter 3 without the link", true, 3, { "10=0", "4=1" } },
        { "transmitter 0", true, 0, { "10=0", "4=1" } },
        { "receiver 2", false, 2, { "10=0", "4=1" } },
        { "receiver 1", false, 1, { "10=1", "4=1" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto& block = c.onTransmitter ? static_cast<WirelessButtonMode&> (transmitter) : static_cast<WirelessButtonMode&> (receiver);
        block.value = Button { c.mode };
        EXPECT_EQ (flagWrites (*unit.device), c.writes);
    }
    EXPECT_EQ (static_cast<int> (transmitter.WirelessRecMode::value.get()), 0) << "the link was off";

    // The receiver reads mode 2's flags back as 0.
    deviceFlags ({ { 10, 0 }, { 4, 1 } });
    receiver.WirelessButtonMode::refresh();
    EXPECT_EQ (static_cast<int> (receiver.WirelessButtonMode::value.get()), 0);
}

// Button mode 3 takes the recording mode to 3; leaving recording mode 3 takes the button mode off 3.
TEST_F (ModeBlocksTest, ButtonModeFollowsTheRecordingMode)
{
    deviceFlags ({ { 5, 0 }, { 13, 0 }, { 15, 1 }, { 10, 0 }, { 4, 1 } });
    // Three steps follow from this assignment: the button flags go out, the link sets recording
    // mode 3 and writes its flags, and that change re-reads 10 and 4. A 0 and B 1 mean button mode
    // 3 while the recording mode is 3, so the value stands and nothing is written after the reads.
    transmitter.WirelessButtonMode::value = Button { 3 };
    EXPECT_EQ (static_cast<int> (transmitter.WirelessRecMode::value.get()), 3);
    EXPECT_EQ (static_cast<int> (transmitter.WirelessButtonMode::value.get()), 3);
    const auto toThree = flagWrites (*unit.device);
    EXPECT_EQ (toThree, (std::vector<std::string> { "10=0", "4=1", "13=0", "5=0", "15=1", "r10", "r4" }));

    // Recording mode 1 from the user: the button mode is re-derived from the device's flags (A 0, B 1:
    // mode 0) and written again although the re-read runs under the guard.
    deviceFlags ({ { 5, 1 }, { 13, 1 }, { 15, 0 }, { 10, 0 }, { 4, 1 } });
    // The same button flags that meant mode 3 above now mean 0, because the recording mode has
    // changed before they are read.
    transmitter.WirelessRecMode::value = Recording { 1 };
    EXPECT_EQ (static_cast<int> (transmitter.WirelessButtonMode::value.get()), 0);
    EXPECT_EQ (flagWrites (*unit.device), (std::vector<std::string> { "13=1", "5=1", "15=0", "r10", "r4", "10=0", "4=1" }));
    // The guard has to be off again, or later changes by the user would not be sent.
    EXPECT_FALSE (transmitter.refreshGuard);
}

// Fine 0 to 2 is coarse 0, 3 to 6 is 1, 7 to 10 is 2, and values outside that range give 0. The
// way back picks the top of the band, so the two aren't inverses: fine 4 becomes coarse 1, which
// becomes fine 6.
TEST (WirelessGainMode, ScaleConversions)
{
    struct Case { int fine, coarse; };
    for (const auto& c : { Case { 0, 0 }, Case { 2, 0 }, Case { 3, 1 }, Case { 6, 1 }, Case { 7, 2 }, Case { 10, 2 }, Case { 11, 0 }, Case { -1, 0 } })
        EXPECT_EQ (WirelessGainMode::fineToCoarse (Fine { c.fine }), Coarse { c.coarse }) << c.fine;
    struct Back { int coarse, fine; };
    for (const auto& c : { Back { 0, 2 }, Back { 1, 6 }, Back { 2, 10 }, Back { 3, 0 } })
        EXPECT_EQ (WirelessGainMode::coarseToFine (Coarse { c.coarse }), Fine { c.fine }) << c.coarse;
}

TEST_F (ModeBlocksTest, OutputGainSendsModeAndLevelTogether)
{
    auto& gain = static_cast<WirelessGainMode&> (receiver);
    const auto sent = [&]
    {
        // Cuts the reports to id, code, flag, mode and level, and empties the log for the next
        // check.
        std::vector<Bytes> reports;
        for (auto report : unit.device->getWrittenBytes())
            reports.push_back (Bytes (report.begin(), report.begin() + 5));
        unit.device->clearLog();
        return reports;
    };

    gain.outputGainMode = Mode { 1 };
    gain.fineGain = Fine { 4 };
    // Throws away the reports of the set-up.
    sent();
    // Mode 0 uses the coarse scale, so fine 4 goes out as 1. The conversion also changes
    // coarseGain, which must not cause a second report.
    gain.outputGainMode = Mode { 0 };
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 9, 5, 0, 0, 1 } })) << "coarse from fine 4, once";
    EXPECT_EQ (gain.coarseGain.get(), Coarse { 1 });

    gain.outputGainMode = Mode { 1 };
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 9, 5, 0, 1, 6 } }));
    gain.coarseGain = Coarse { 2 };
    EXPECT_TRUE (sent().empty()) << "not the level of the current mode";

    // With conversion on, fine 6 would give coarse 1; with it off, the 2 set above is sent as it
    // is.
    gain.convertOnModeChange = false;
    gain.outputGainMode = Mode { 0 };
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 9, 5, 0, 0, 2 } })) << "the stored coarse value";

    // Neither entering mode 2 nor setting levelMode4 in it sends a report. levelMode3 takes the 17
    // over, and it goes out when mode 3 is entered.
    gain.outputGainMode = Mode { 2 };
    EXPECT_TRUE (sent().empty());
    gain.levelMode4 = 17;
    EXPECT_EQ (gain.levelMode3.get(), 17);
    gain.outputGainMode = Mode { 3 };
    EXPECT_EQ (sent(), (std::vector<Bytes> { { 9, 5, 0, 3, 17 } }));
    gain.sendsEnabled = false;
    gain.levelMode3 = 18;
    EXPECT_TRUE (sent().empty());
}

TEST_F (ModeBlocksTest, OutputGainPollAppliesOnTheMessageThread)
{
    auto& gain = static_cast<WirelessGainMode&> (receiver);
    // Takes the fixture's acknowledgement away, so that the read of code 5 gets the scripted
    // reply: mode 4, level 23.
    unit.device->onWrite ({});
    unit.device->answer ({ 9, 5, 1 }, { { { 9, 5, 0x41, 4, 23 } } });
    ASSERT_TRUE (gain.poll());
    EXPECT_EQ (gain.outputGainMode.get(), Mode { 0 }) << "posted";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return gain.outputGainMode.get() == Mode { 4 }; }, 2000));
    EXPECT_EQ (gain.levelMode3.get(), 23);
    EXPECT_EQ (gain.levelMode4.get(), 23);
    // The one report is the read itself. Applying the reply must not send mode and level back as
    // if the user had changed them.
    EXPECT_EQ (unit.device->getWrittenBytes().size(), 1u) << "nothing sent back";
}

TEST_F (ModeBlocksTest, PairingTwoSendsNothingAndDropsTheNextRead)
{
    auto& pairing = static_cast<WirelessPairing&> (receiver);
    pairing.tx1Pairing = Pairing::pairing;
    EXPECT_EQ (flagWrites (*unit.device), (std::vector<std::string> { "24=1" }));

    unit.device->onWrite ({});
    unit.device->answer ({ 9, 24, 1 }, { { { 9, 24, 0x41, 0 } } });
    unit.device->answer ({ 9, 25, 1 }, { { { 9, 25, 0x41, 1 } } });
    // The device still answers 1 for code 25, so the next read would turn this value back to
    // pairing. The first poll drops that read, the second applies it.
    pairing.tx2Pairing = Pairing::paired;
    EXPECT_TRUE (unit.device->getWrittenBytes().empty());
    EXPECT_TRUE (pairing.poll (true));
    EXPECT_EQ (pairing.tx2Pairing.get(), Pairing::paired) << "dropped";
    // The values are checked with no messages run, so poll (true) has applied them before it
    // returns: 0 as notPaired, 1 as pairing.
    EXPECT_TRUE (pairing.poll (true));
    EXPECT_EQ (pairing.tx1Pairing.get(), Pairing::notPaired);
    EXPECT_EQ (pairing.tx2Pairing.get(), Pairing::pairing);
}

TEST_F (ModeBlocksTest, NolvarPairingStartsOnce)
{
    auto& nolvar = static_cast<NolvarPairing&> (receiver);
    // This assignment is the one that sends. Setting pairing again is no change and setting paired
    // starts nothing, so the log holds one report.
    nolvar.tx2Pairing = Pairing::pairing;
    nolvar.tx2Pairing = Pairing::pairing;
    nolvar.tx1Pairing = Pairing::paired;
    const auto log = unit.device->getWrittenBytes();
    ASSERT_EQ (log.size(), 1u);
    Bytes expected (65, 0);
    expected[0] = 1;
    expected[1] = 0x4D;
    expected[2] = 3;
    EXPECT_EQ (log[0], expected);
}
