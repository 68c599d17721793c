/*
 * Attaches a receiver to a scripted device and compares its observable values and the packets it
 * sent, written as command, 1 for a read or 0 for a write, and value. The script's answers have to
 * be set before attach, which reads them. The tests cover taking over and giving back command 18,
 * and how one or two channels are derived.
 */
#include "WirelessKitRig.h"

#include <devices/wireless/BetrinRx.h>
#include <devices/wireless/BetrinTx.h>

using namespace exchangetest;
using namespace wirelesstest;

TEST (BetrinRx, HostControlledCommand18IsForcedOffAndRestored)
{
    for (std::uint8_t read : { 1, 0 })
    {
        SCOPED_TRACE (int (read));
        KitRig<BetrinRx> r (70);
        r.script->setGet (18, { read });
        auto& rx = r.attach (true);
        EXPECT_EQ (rx.command18Value.get(), 0);
        // Reading 1 leads to a write of 0 and, at destruction, a write of 1; reading 0 leaves
        // nothing to change or restore, so the read is the one packet.
        EXPECT_EQ (r.with ({ 18 }), read == 1 ? (Packets { { 18, 1, 0 }, { 18, 0, 0 } }) : (Packets { { 18, 1, 0 } }));
        r.clearLog();
        r.object.reset();
        EXPECT_EQ (r.with ({ 18 }), read == 1 ? (Packets { { 18, 0, 1 } }) : (Packets {}));
    }

    // Not host-controlled, the value read is taken and sent back once.
    KitRig<BetrinRx> r (70);
    r.script->setGet (18, { 1 });
    auto& rx = r.attach (false);
    EXPECT_EQ (rx.command18Value.get(), 1);
    EXPECT_EQ (r.with ({ 18 }), (Packets { { 18, 1, 0 }, { 18, 0, 1 } }));
}

TEST (BetrinRx, ChannelCountRule)
{
    // Two values of 2 give dual channels even with command 18 at 0, while a single 2 needs command
    // 18 at 1: 1, 2, 1 is dual and 0, 2, 0 is not.
    struct Case { std::uint8_t first, second, command18; bool dual; };
    const Case cases[] {
        { 0, 0, 1, false }, { 0, 0, 0, false }, { 2, 0, 1, true }, { 0, 2, 0, false }, { 2, 2, 0, true }, { 1, 2, 1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.first) + " " + std::to_string (c.second) + " " + std::to_string (c.command18));
        KitRig<BetrinRx> r (70);
        r.script->setGet (24, { c.first });
        r.script->setGet (25, { c.second });
        r.script->setGet (18, { c.command18 });
        auto& rx = r.attach (false);
        EXPECT_EQ (rx.dualChannel.get(), c.dual);
        if (! c.dual)
        {
            EXPECT_EQ (rx.command6Value.get(), 1);
        }
    }

    // One paired with command 18 = 1, then 18 = 0: one channel, and command 6 goes to 1.
    KitRig<BetrinRx> r (70);
    r.script->setGet (24, { 2 });
    r.script->setGet (18, { 1 });
    r.script->setGet (6, { 0 });
    auto& rx = r.attach (false);
    ASSERT_TRUE (rx.dualChannel.get());
    r.clearLog();
    rx.command18Value = 0;
    EXPECT_FALSE (rx.dualChannel.get());
    EXPECT_EQ (rx.command6Value.get(), 1);
    // Command 18 goes out first, and its effects on commands 6 and 20 follow.
    EXPECT_EQ (r.packets(), (Packets { { 18, 0, 0 }, { 6, 0, 1 }, { 20, 0, 0 } }));

    // Without a target: two channels, and nothing recomputes it.
    rx.targetDeviceId = -1;
    EXPECT_TRUE (rx.dualChannel.get());
    rx.command18Value = 1;
    rx.command18Value = 0;
    rx.tx1Pairing = WirelessDevice::PairingState::notPaired;
    EXPECT_TRUE (rx.dualChannel.get());
}
