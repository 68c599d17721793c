/*
 * Checks the kit models against scripted HID units: which packet size a firmware version selects,
 * what a setter puts on the wire, and what a refresh or poll reads and applies. A KitRig plugs in
 * the unit, attach makes the model and points it there, which starts the first exchanges, and the
 * test then compares the logged packets. Replies that the attach should see have to be scripted
 * before it, and the log is cleared afterwards where just the later packets matter.
 */
#include "WirelessKitRig.h"

#include <devices/wireless/BetrinRx.h>
#include <devices/wireless/BetrinTx.h>
#include <devices/wireless/JastelIIRx.h>
#include <devices/wireless/Penrik2Rx.h>
#include <devices/wireless/Penrik2Tx.h>
#include <devices/wireless/Quibrel.h>

using namespace exchangetest;
using namespace wirelesstest;

TEST (WirelessKits, PacketSizeFollowsTheFirmware)
{
    struct Case { const char* model; std::uint16_t product; std::uint16_t version; int size; };
    const Case cases[] {
        { "Penrik2Tx", 41, 0x0232, 27 }, { "Penrik2Tx", 41, 0x0233, 36 }, { "Penrik2Rx", 31, 0x0232, 27 },
        { "Penrik2Rx", 31, 0x0300, 36 }, { "BetrinTx", 68, 0x0110, 27 },  { "BetrinTx", 68, 0x0111, 36 },
        { "BetrinRx", 70, 0x0110, 27 },  { "BetrinRx", 70, 0x0111, 36 },  { "Quibrel", 99, 0x0001, 36 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.model) + " " + std::to_string (c.version));
        // A device whose reports hold 27 bytes: longer packets cannot be written to it.
        auto check = [&] (auto& r, WirelessDevice& object)
        {
            EXPECT_EQ (object.getPacketSize(), c.size);
            // The report length of 28 is the report id plus 27 bytes, so a 36-byte packet never
            // reaches the log and an empty log goes with that size.
            EXPECT_EQ (r.packets().empty(), c.size == 36) << "written only when they fit";
        };
        const std::string model = c.model;
        if (model == "Penrik2Tx") { KitRig<Penrik2Tx> r (c.product, c.version, 28); check (r, r.attach()); }
        if (model == "Penrik2Rx") { KitRig<Penrik2Rx> r (c.product, c.version, 28); check (r, r.attach (false)); }
        if (model == "BetrinTx") { KitRig<BetrinTx> r (c.product, c.version, 28); check (r, r.attach()); }
        if (model == "BetrinRx") { KitRig<BetrinRx> r (c.product, c.version, 28); check (r, r.attach (false)); }
        if (model == "Quibrel") { KitRig<Quibrel> r (c.product, c.version, 28); check (r, r.attach()); }
    }

    // At the same firmware version, the argument of attach decides periodicClear: false turns it
    // on, true leaves it off.
    KitRig<Penrik2Rx> r (31, 0x0232);
    EXPECT_TRUE (r.attach (false).firstTransmitter->periodicClear);
    KitRig<Penrik2Rx> hosted (31, 0x0232);
    EXPECT_FALSE (hosted.attach (true).secondTransmitter->periodicClear);
}

TEST (WirelessKits, TransmittersBehindAShortPacketReceiverSpeakItsPackets)
{
    // The receiver's reports hold 27 bytes: what its transmitter objects send through it must fit.
    KitRig<Penrik2Rx> r (31, 0x0232, 28);
    scriptTransmitters (r, 41);
    auto& rx = r.attach (false);

    const auto reachedBoth = [&]
    {
        for (auto* t : { rx.firstTransmitter.get(), rx.secondTransmitter.get() })
        {
            SCOPED_TRACE (t->getChannel());
            EXPECT_EQ (t->getPacketSize(), 27);
            EXPECT_TRUE (t->connected.get()) << "reached at the receiver's first poll";
            EXPECT_EQ (t->serialText.get(), juce::String (500 + t->getChannel()));
        }
    };
    reachedBoth();
    // Going through -1 makes the same id a change again, so the 27-byte size has to reach the
    // transmitters a second time.
    rx.targetDeviceId = -1;
    rx.targetDeviceId = r.unit.id;
    reachedBoth();

    r.clearLog();
    rx.secondTransmitter->command6Value = 9;
    EXPECT_EQ (r.with ({ 14 }), (Packets { { 14, 24, 9 } })) << "relayed";
}

// A good poll reads command 4 once. With command 6 refused the poll fails and that read is left
// out.
TEST (Penrik2Rx, BacklightOnlyAfterAGoodReceiverPoll)
{
    KitRig<Penrik2Rx> r (31);
    auto& rx = r.attach (false);
    r.clearLog();
    EXPECT_TRUE (rx.poll (false));
    EXPECT_EQ (r.with ({ 4 }), (Packets { { 4, 1, 0 } }));

    r.script->refuseGet (6);
    r.clearLog();
    EXPECT_FALSE (rx.poll (false));
    EXPECT_TRUE (r.with ({ 4 }).empty());
    drainMessages();
}

TEST (Quibrel, OwnSettings)
{
    KitRig<Quibrel> r (99);
    auto& q = r.attach();
    q.code11Byte0 = 1;
    q.code11Byte2 = 2;
    r.clearLog();
    // Byte 1 changes last, yet the packet carries all three bytes: the stored 1 and 2 around the
    // new 5. Button modes 2 and 3 both go out as 0, mode 1 as 1.
    q.code11Byte1 = 5;
    q.buttonMode = WirelessDevice::ButtonModeType { 2 };
    q.buttonMode = WirelessDevice::ButtonModeType { 1 };
    q.buttonMode = WirelessDevice::ButtonModeType { 3 };
    q.lockMute = true;
    EXPECT_EQ (r.packets (5), (Packets { { 11, 0, 1, 5, 2 }, { 10, 0, 0, 0, 0 }, { 10, 0, 1, 0, 0 }, { 10, 0, 0, 0, 0 }, { 4, 0, 1, 0, 0 } }));
}

// Code 10 is read before 37, codes 35 and 11 after it. When 37 is refused, the value already read
// from 10 is thrown away too, so the settings are never half updated.
TEST (Quibrel, RefreshReadsItsSettingsAllOrNothing)
{
    for (bool failing37 : { false, true })
    {
        SCOPED_TRACE (failing37 ? "code 37 fails" : "all answer");
        KitRig<Quibrel> r (99);
        r.script->setGet (10, { 1 });
        r.script->setGet (37, { 3 });
        r.script->setGet (35, { 1 });
        r.script->setGet (4, { 1 });
        r.script->setGet (11, { 7, 8, 9 });
        if (failing37)
            r.script->refuseGet (37);
        auto& q = r.attach();
        EXPECT_EQ (static_cast<int> (q.buttonMode.get()), failing37 ? 0 : 1) << "read before the failure, still not applied";
        EXPECT_EQ (q.timeoutEnabled.get(), ! failing37);
        EXPECT_EQ (q.lockMute.get(), ! failing37);
        EXPECT_EQ (q.code11Byte2.get(), failing37 ? 0 : 9);
        EXPECT_EQ (r.with ({ 11 }).empty(), failing37);
        EXPECT_TRUE (r.with ({ 35 }).empty() == failing37) << "the reads stop at the failure";
    }
}

TEST (JastelIIRx, SendsGainChangesButNeverReadsThem)
{
    KitRig<JastelIIRx> r (112);
    r.script->setGet (5, { 1, 7 });
    auto& rx = r.attach (false);
    rx.active = true;
    testsupport::runMessageLoopFor (700);
    rx.active = false;
    EXPECT_EQ (static_cast<int> (rx.outputGainMode.get()), 0);
    EXPECT_TRUE (r.with ({ 5, 3, 11, 12 }).empty()) << "no gain, name or transmitter reads";
    EXPECT_FALSE (r.with ({ 0 }).empty()) << "the battery is polled";

    rx.outputGainMode = WirelessDevice::OutputGainMode { 1 };
    // Mode 1 goes out with level 10, not the scripted 7, as the unit's gain was never read.
    EXPECT_EQ (r.packets (4).back(), (Bytes { 5, 0, 1, 10 }));
}
