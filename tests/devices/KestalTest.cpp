/*
 * Drives a KestalRx or KestalTx against a scripted device and checks both the packets sent and the
 * properties that result. A test scripts the replies first, then attaches, which runs a refresh,
 * and clears the log before the changes it wants to observe. In the packets the first byte is the
 * command and the second tells a read (1) from a write (0), with the data after them. Properties
 * depend on one another, so one assignment can send several packets, and their order is part of
 * what is checked.
 */
#include "WirelessKitRig.h"

#include <devices/wireless/KestalRx.h>
#include <devices/wireless/KestalTx.h>

using namespace exchangetest;
using namespace wirelesstest;

TEST (KestalRx, FrameCommandAndItsCodes)
{
    KitRig<KestalRx> r (88);
    auto& rx = r.attach (false, false);
    r.clearLog();
    rx.frameRate = KestalRx::FrameRate { 3 };
    rx.frameFlag = true;
    rx.frameValue = 258;
    ASSERT_EQ (r.packets (7).size(), 3u);
    // Each of the three assignments sends a whole frame, so the last packet holds them all. Rate 3
    // has code 12, and with the flag as the top bit 0x0C becomes 0x8C. The value follows with its
    // low byte first: 258 is 2 + 1 * 256.
    EXPECT_EQ (r.packets (7).back(), (Bytes { 40, 0, 0x8C, 2, 1, 0, 0 }));

    r.clearLog();
    // Rates run from 0 to 5; one step outside either end is refused without a packet.
    EXPECT_FALSE (rx.sendFrame (KestalRx::FrameRate { 6 }, false, 0));
    EXPECT_FALSE (rx.sendFrame (KestalRx::FrameRate { -1 }, false, 0));
    EXPECT_TRUE (r.packets().empty());

    // Guarded or not, as during a refresh.
    rx.frameRate = KestalRx::FrameRate { 4 };
    r.clearLog();
    {
        const WirelessDevice::GuardScope scope (rx.refreshGuard);
        rx.zeroFrameRequested();
    }
    // Only the rate's code 14 remains: the flag and the 258 set earlier do not appear in this
    // packet.
    EXPECT_EQ (r.packets (7), (Packets { { 40, 0, 14, 0, 0, 0, 0 } }));

    // The codes do not follow the order of the rates, so the mapping is checked in both
    // directions. A code outside the table, such as 1, gives no rate.
    struct Case { std::uint8_t code; int rate; };
    for (const auto& c : { Case { 8, 0 }, Case { 0, 1 }, Case { 2, 2 }, Case { 12, 3 }, Case { 14, 4 }, Case { 6, 5 } })
    {
        EXPECT_EQ (KestalRx::frameRateOfCode (c.code), std::optional<KestalRx::FrameRate> (KestalRx::FrameRate { c.rate }));
        EXPECT_EQ (KestalRx::frameCode (KestalRx::FrameRate { c.rate }), std::optional<std::uint8_t> (c.code));
    }
    EXPECT_EQ (KestalRx::frameRateOfCode (1), std::nullopt);
}

TEST (KestalRx, RoutingSafetyChannelAndCommand6StayConsistent)
{
    KitRig<KestalRx> r (88);
    auto& rx = r.attach (false, false);

    r.clearLog();
    // One routing change drives three commands. Routing 5 keeps 4 as the command 39 value but
    // sends it with the top bit set, as 0x84; command 6 takes 5 and command 20 takes 0.
    rx.routing = KestalRx::RoutingType { 5 };
    EXPECT_EQ (rx.command39Value.get(), 4);
    EXPECT_EQ (rx.WirelessSafetyChannel::value.get(), 0);
    EXPECT_EQ (rx.command6Value.get(), 5);
    EXPECT_EQ (r.packets(), (Packets { { 39, 0, 0x84 }, { 6, 0, 5 }, { 20, 0, 0 } }));

    rx.routing = KestalRx::RoutingType { 2 };
    EXPECT_EQ (rx.WirelessSafetyChannel::value.get(), 1);
    EXPECT_EQ (rx.command6Value.get(), 1);
    // Routing 2 has the safety channel on. Turning the channel off contradicts that routing, so
    // the receiver falls back to routing 1.
    rx.WirelessSafetyChannel::value = 0; // from outside, as a binding would
    EXPECT_EQ (static_cast<int> (rx.routing.get()), 1);

    // Routing above 10 sets no bit.
    rx.routing = KestalRx::RoutingType { 11 };
    EXPECT_EQ (rx.command39Value.get(), 4);

    // Switching command 39 off reads it, sends 0 and moves a routing that needs it back to 1.
    rx.routing = KestalRx::RoutingType { 4 };
    rx.command39Enabled = true;
    r.clearLog();
    rx.command39Enabled = false;
    const auto log = r.with ({ 39 });
    EXPECT_EQ (log, (Packets { { 39, 1, 0 }, { 39, 0, 0 } }));
    EXPECT_EQ (static_cast<int> (rx.routing.get()), 1);
    EXPECT_EQ (rx.command39Value.get(), 0);
}

TEST (KestalRx, ButtonModeAndPlainSettings)
{
    KitRig<KestalRx> r (88);
    auto& rx = r.attach (false, false);
    r.clearLog();
    rx.buttonMode = WirelessDevice::ButtonModeType { 3 };
    rx.buttonMode = WirelessDevice::ButtonModeType { 2 };
    rx.command36Flag = true;
    rx.highPass = HighPassFiltrable { 2 };
    // Command 10 is 0 for both modes and command 19 tells them apart: mode 3 sends 1 and mode 2
    // sends 0. The two plain settings send one packet each.
    EXPECT_EQ (r.packets(), (Packets { { 10, 0, 0 }, { 19, 0, 1 }, { 10, 0, 0 }, { 19, 0, 0 }, { 36, 0, 1 }, { 37, 0, 2 } }));
}

TEST (KestalRx, HostControlledRefreshHandsTheRoutingOver)
{
    KitRig<KestalRx> r (88);
    r.script->setGet (7, { 1 }); // the safety channel is on
    r.attach (true, false);
    const auto log = r.packets (4);

    // Gives the position of the first packet that begins with the prefix, or -1 when there is
    // none. Packets are logged here with four bytes, so a prefix must not be longer than that.
    auto indexOf = [&] (const Bytes& prefix)
    {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (std::equal (prefix.begin(), prefix.end(), log[i].begin()))
                return static_cast<int> (i);
        return -1;
    };
    const int safetyOff = indexOf ({ 7, 0, 0 });
    const int command6Off = indexOf ({ 6, 0, 0 });
    const int gainMode = indexOf ({ 5, 0, 3 });
    const int lastSafetyRead = indexOf ({ 7, 1, 0 });
    ASSERT_GE (safetyOff, 0);
    EXPECT_GT (safetyOff, lastSafetyRead);
    // The hand-over is strict: safety channel off, command 6 off and gain mode 3 follow each other
    // with nothing in between.
    EXPECT_EQ (command6Off, safetyOff + 1);
    EXPECT_EQ (gainMode, command6Off + 1);

    std::vector<int> gets;
    for (std::uint8_t code : { 10, 19, 36, 37, 40, 39 })
        gets.push_back (indexOf ({ code, 1, 0 }));
    // The first read comes after the gain mode and the positions must ascend, so all six reads do.
    // A missing read would give -1 and break one of the two checks.
    EXPECT_GT (gets.front(), gainMode);
    EXPECT_TRUE (std::is_sorted (gets.begin(), gets.end())) << "in the order 10, 19, 36, 37, 40, 39";
}

TEST (KestalRx, RefreshAppliesCommand39UnderTheGuard)
{
    KitRig<KestalRx> r (88);
    r.script->setGet (39, { 0x81 });
    // Code 12 is rate 3 and 0x80 is the flag; the remaining four bytes are the value 1, low byte
    // first.
    r.script->setGet (40, { 12 | 0x80, 1, 0, 0, 0 });
    auto& rx = r.attach (false, false);
    EXPECT_TRUE (rx.command39Enabled.get());
    EXPECT_EQ (rx.command39Value.get(), 0x81);
    EXPECT_EQ (static_cast<int> (rx.frameRate.get()), 3);
    EXPECT_TRUE (rx.frameFlag.get());
    EXPECT_EQ (rx.frameValue.get(), 1u);
    // The second byte is 1 in every packet: applying what was read must not send it back to the
    // device.
    EXPECT_EQ (r.with ({ 39, 40 }), (Packets { { 40, 1, 0 }, { 39, 1, 0 }, { 39, 1, 0 } })) << "read again, nothing sent";
}

TEST (KestalRx, MissingFrameAndCommand39Replies)
{
    // The same refusals have different results. Product 88 leaves even the high-pass reply of 2
    // unapplied, while product 97 carries on and applies it. The frame rate keeps its 0 in both.
    struct Case { bool variant; bool applied; };
    for (const auto& c : { Case { false, false }, Case { true, true } })
    {
        SCOPED_TRACE (c.variant ? "product 97" : "product 88");
        KitRig<KestalRx> r (c.variant ? 97 : 88);
        r.script->refuseGet (40);
        r.script->refuseGet (39);
        r.script->setGet (37, { 2 });
        auto& rx = r.attach (false, c.variant);
        EXPECT_EQ (static_cast<int> (rx.highPass.get()), c.applied ? 2 : 0);
        EXPECT_EQ (static_cast<int> (rx.frameRate.get()), 0) << "kept";
    }

    // An unknown frame code keeps the frame settings and applies the rest.
    KitRig<KestalRx> r (88);
    // Without the flag bit 0x85 is 5, which is no frame code. The flag and the value that came
    // with it are then dropped as well, so neither the set bit nor the nines arrive.
    r.script->setGet (40, { 0x85, 9, 9, 9, 9 });
    r.script->setGet (37, { 1 });
    auto& rx = r.attach (false, false);
    EXPECT_EQ (static_cast<int> (rx.highPass.get()), 1);
    EXPECT_FALSE (rx.frameFlag.get());
    EXPECT_EQ (rx.frameValue.get(), 0u);
}

TEST (KestalRx, ChargeCaseSuspendsTheTransmitters)
{
    KitRig<KestalRx> r (88);
    scriptTransmitters (r, 86);
    r.script->setGet (32, { 1, 0x78, 0x56, 0x34, 0x12 });
    auto& rx = r.attach (false, false);
    pollFor (rx, 1500);
    EXPECT_TRUE (rx.present.get());
    EXPECT_TRUE (rx.transmittersSuspended.get());
    EXPECT_FALSE (rx.firstTransmitter->connected.get());
    EXPECT_FALSE (rx.secondTransmitter->connected.get());

    rx.transmittersSuspended = false;
    // Polls in short steps and stops as soon as the transmitter connects, so the limit of 100
    // rounds only matters when the test is about to fail.
    for (int i = 0; i < 100 && ! rx.secondTransmitter->connected.get(); ++i)
        pollFor (rx, 50);
    EXPECT_TRUE (rx.secondTransmitter->connected.get()) << "reachable once not suspended";
    EXPECT_EQ (rx.secondTransmitter->name.get(), "Tx");
}

TEST (KestalTx, ButtonModeAsCodes10And4)
{
    KitRig<KestalTx> r (86);
    r.script->setGet (10, { 1 });
    auto& tx = r.attach();
    EXPECT_EQ (static_cast<int> (tx.buttonMode.get()), 1) << "code 10 = 1 whatever code 4 is";

    r.clearLog();
    tx.buttonMode = WirelessDevice::ButtonModeType { 0 };
    tx.buttonMode = WirelessDevice::ButtonModeType { 2 };
    tx.buttonMode = WirelessDevice::ButtonModeType { 1 };
    // Both codes are sent for every mode. Mode 0 is 0 and 1, mode 2 is 0 and 0, mode 1 is 1 and 1,
    // so code 4 only decides when code 10 is 0.
    EXPECT_EQ (r.packets(), (Packets { { 10, 0, 0 }, { 4, 0, 1 }, { 10, 0, 0 }, { 4, 0, 0 }, { 10, 0, 1 }, { 4, 0, 1 } }));
}
