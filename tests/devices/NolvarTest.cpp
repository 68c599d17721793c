/*
 * Checks a NolvarRx and a NolvarTx through the packets a scripted device receives and the
 * properties that follow from its replies. The receiver reads its gains and routing on attaching
 * and polling, and under host control it also writes the routing when it attaches and when it is
 * destroyed. Pairing is a state that ends by a timer or by the second transmitter connecting. The
 * transmitter is expected to stay silent throughout.
 */
#include "WirelessKitRig.h"

#include <devices/wireless/NolvarRx.h>
#include <devices/wireless/NolvarTx.h>

using namespace exchangetest;
using namespace wirelesstest;

TEST (NolvarRx, CoarseGainWireBytes)
{
    KitRig<NolvarRx> r (125);
    r.script->setGet (62, { 12 }); // no gain: left as it is
    r.script->setGet (65, { 18 });
    auto& rx = r.attach (false, true);
    EXPECT_EQ (static_cast<int> (rx.coarseGain.get()), 0);
    EXPECT_EQ (static_cast<int> (rx.secondCoarseGain.get()), 2);

    r.clearLog();
    rx.coarseGain = WirelessDevice::CoarseGain { 1 };
    rx.secondCoarseGain = WirelessDevice::CoarseGain { 1 };
    rx.secondCoarseGain = WirelessDevice::CoarseGain { 3 };
    rx.coarseGain = WirelessDevice::CoarseGain { 7 };
    // The two gains use different bytes for the same setting: gain 1 is 14 on command 62 but 12 on
    // command 65. Gain 3 on the second and gain 7 on the first both go out as 0.
    EXPECT_EQ (r.packets(), (Packets { { 62, 0, 14 }, { 65, 0, 12 }, { 65, 0, 0 }, { 62, 0, 0 } }));

    struct Case { std::uint8_t byte; int gain; };
    // Byte 7 still yields gain 1 for the second gain, whereas the first gain ignored the byte 12
    // it was given above.
    for (const auto& c : { Case { 0, 0 }, Case { 12, 1 }, Case { 18, 2 }, Case { 7, 1 } })
        EXPECT_EQ (static_cast<int> (NolvarRx::secondGainFromByte (c.byte)), c.gain) << int (c.byte);
    EXPECT_EQ (NolvarRx::firstGainFromByte (16), std::optional<WirelessDevice::CoarseGain> (WirelessDevice::CoarseGain { 2 }));

    // A failed read is no value: the gain stays.
    rx.secondCoarseGain = WirelessDevice::CoarseGain { 2 };
    r.script->refuseGet (65);
    // Dropping the target and setting it again makes the receiver attach afresh, this time with
    // command 65 refused.
    r.object->targetDeviceId = -1;
    r.object->targetDeviceId = r.unit.id;
    EXPECT_TRUE (rx.poll (false));
    drainMessages();
    EXPECT_EQ (static_cast<int> (rx.secondCoarseGain.get()), 2);
}

TEST (NolvarRx, PlainReceiverNeverTouchesCommand65)
{
    KitRig<NolvarRx> r (106);
    auto& rx = r.attach (false, false);
    rx.secondCoarseGain = WirelessDevice::CoarseGain { 2 };
    pollFor (rx, 100);
    EXPECT_TRUE (r.with ({ 65 }).empty());
    // Traffic on command 20 shows that the receiver did talk to the device, so the absence of
    // command 65 means something.
    EXPECT_FALSE (r.with ({ 20 }).empty());
}

TEST (NolvarRx, RoutingAndHostControl)
{
    {
        KitRig<NolvarRx> r (106);
        r.script->setGet (20, { 3 });
        auto& rx = r.attach (false, false);
        EXPECT_EQ (static_cast<int> (rx.routing.get()), 3);
        r.clearLog();
        rx.routing = KestalRx::RoutingType { 1 };
        EXPECT_EQ (r.packets(), (Packets { { 20, 0, 1 } }));

        // A failed routing read ends the poll before the transmitters.
        r.script->refuseGet (20);
        r.clearLog();
        EXPECT_FALSE (rx.poll (false));
        EXPECT_TRUE (r.unit.device->getWrittenBytes().size() == 1u) << "the routing read alone";
    }
    {
        KitRig<NolvarRx> r (106);
        r.script->setGet (20, { 1 });
        auto& rx = r.attach (true, false);
        // Under host control, attaching reads the routing as 1 and then writes 1 followed by 0.
        EXPECT_EQ (r.with ({ 20 }), (Packets { { 20, 1, 0 }, { 20, 0, 1 }, { 20, 0, 0 } }));
        r.clearLog();
        rx.routing = KestalRx::RoutingType { 2 };
        // While the host is in control, a new routing is not passed on to the device.
        EXPECT_TRUE (r.packets().empty());
        // Destroying the receiver sends packets too, so the object has to go before the rig's log
        // is examined.
        r.object.reset();
        EXPECT_EQ (r.packets(), (Packets { { 20, 0, 1 }, { 20, 0, 0 } })) << "the routing was on";
    }
    {
        KitRig<NolvarRx> r (106); // routing read as 0: only the receiver part's 0
        r.attach (true, false);
        r.clearLog();
        r.object.reset();
        EXPECT_EQ (r.packets(), (Packets { { 20, 0, 0 } }));
    }
}

TEST (NolvarRx, PairingEndsAfterTheDelayOrWhenTheSecondTransmitterAnswers)
{
    constexpr int delayMs = 300;
    KitRig<NolvarRx> r (106);
    auto& rx = r.attach (false, false, delayMs);
    using State = WirelessDevice::PairingState;

    const auto started = std::chrono::steady_clock::now();
    rx.tx1Pairing = State::pairing;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rx.tx1Pairing.get() != State::pairing; }, 10000));
    // Only the lower bound is tested, since a busy machine may run the timer late.
    EXPECT_GE (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (delayMs));
    EXPECT_EQ (rx.tx1Pairing.get(), State::notPaired) << "the first transmitter is not reachable";

    rx.tx1Pairing = State::pairing;
    // The second transmitter connecting ends the pairing without waiting for the delay. Each state
    // then follows its own transmitter: the second is paired, while the first, still unconnected,
    // is not.
    rx.secondTransmitter->connected = true;
    EXPECT_EQ (rx.tx2Pairing.get(), State::paired);
    EXPECT_EQ (rx.tx1Pairing.get(), State::notPaired) << "ended at once";

    rx.firstTransmitter->connected = true;
    EXPECT_EQ (rx.tx1Pairing.get(), State::paired);
    rx.secondTransmitter->connected = false;
    EXPECT_EQ (rx.tx2Pairing.get(), State::notPaired);

    // The second pairing's time-out finds it ended and leaves it.
    runTimersDueWithin (delayMs + 100);
    EXPECT_EQ (rx.tx1Pairing.get(), State::paired);
}

TEST (NolvarTx, ReadsNothingAtAll)
{
    KitRig<NolvarTx> r (105);
    auto& tx = r.attach();
    tx.active = true;
    // Long enough for a repeating poll to show itself. The log is never cleared, so a read made
    // while attaching would fail the test as well.
    testsupport::runMessageLoopFor (700);
    tx.active = false;
    EXPECT_TRUE (r.unit.device->getWrittenBytes().empty());
}
