/*
 * Checks the feature blocks that a wireless device class inherits, each tying its values to a
 * command. Two kits built from these blocks target the same scripted unit, so one log shows what
 * either of them writes. A local change writes a set, while a refresh or poll reads the unit and
 * stores the answer under refreshGuard, which keeps it from being sent back. A poll that finds a
 * local change pending gives way to it, and the next one applies.
 */
#include "ExchangeTestSupport.h"

#include <devices/wireless/WirelessBackLight.h>
#include <devices/wireless/WirelessChargeCase.h>
#include <devices/wireless/WirelessDropoutEnabled.h>
#include <devices/wireless/WirelessGainAssist.h>
#include <devices/wireless/WirelessHpf.h>
#include <devices/wireless/WirelessLEDsBrightness.h>
#include <devices/wireless/WirelessLavGain.h>
#include <devices/wireless/WirelessQuibrelLockMute.h>
#include <devices/wireless/WirelessSafetyChannel.h>
#include <devices/wireless/WirelessTimeoutEnabled.h>
#include <support/MessageLoop.h>

using namespace exchangetest;
using Brightness = WirelessDevice::LEDsBrightnessType;
using GainAssist = WirelessDevice::GainAssistMode;

namespace
{
// A kit with the blocks in direct form, as a transmitter or receiver connected by USB has them.
class DirectKit final : public WirelessDevice,
                        public WirelessLavGain,
                        public WirelessLEDsBrightness,
                        public WirelessGainAssist,
                        public WirelessDropoutEnabled,
                        public WirelessSafetyChannel,
                        public WirelessBackLight,
                        public WirelessChargeCase
{
public:
    // WirelessDevice comes first in the base list and is constructed before the blocks that
    // receive its pointer. In this form the first number is the command itself: 14 for the
    // lavalier gain, 12 for the LEDs and 21 for gain assist.
    explicit DirectKit (HidDevices& registry)
        : WirelessDevice (registry),
          WirelessLavGain (this, 14, 0, false),
          WirelessLEDsBrightness (this, 12, 0, false),
          WirelessGainAssist (this, 21),
          WirelessDropoutEnabled (this),
          WirelessSafetyChannel (this),
          WirelessBackLight (this),
          WirelessChargeCase (this)
    {
    }

    // Bases are destroyed in reverse order, the blocks before WirelessDevice, so polling has to
    // stop here, before the first block goes.
    ~DirectKit() override { stopPolling(); }

    using WirelessDevice::poll;
    using WirelessDevice::refresh;
};

// The blocks of a receiver's second transmitter (index 1), relayed through command 14.
class RelayedKit final : public WirelessDevice,
                         public WirelessTimeoutEnabled,
                         public WirelessHpf,
                         public WirelessLavGain,
                         public WirelessLEDsBrightness,
                         public WirelessQuibrelLockMute,
                         public WirelessGainAssist
{
public:
    // For the lavalier gain and the LEDs the first number is now the item, 8 or 26, and the second
    // is the relaying command 14. Gain assist is not relayed: the second transmitter has command
    // 23 of its own where the direct kit uses 21.
    explicit RelayedKit (HidDevices& registry)
        : WirelessDevice (registry),
          WirelessTimeoutEnabled (this, 1),
          WirelessHpf (this, 1),
          WirelessLavGain (this, 8, 14, true),
          WirelessLEDsBrightness (this, 26, 14, true),
          WirelessQuibrelLockMute (this, 14),
          WirelessGainAssist (this, 23)
    {
    }

    ~RelayedKit() override { stopPolling(); }
};

// Holds one unit with a direct and a relayed kit attached to it. The constructor lets both kits do
// their attach reads and then clears the answers and the log, so a test starts with a silent unit
// and an empty record.
class FeatureBlocksTest : public ::testing::Test
{
protected:
    FeatureBlocksTest()
    {
        // The attach reads need data as well as an acknowledgement, so eight zero bytes are added
        // to each reply.
        ScriptedHidRig::acknowledgeAll (*unit.device, Bytes (8, 0));
        direct.targetDeviceId = unit.id;
        relayed.targetDeviceId = unit.id;
        // From here on each test scripts the answers it needs: an acknowledgement of every write would
        // leave stale replies for the reads.
        unit.device->onWrite ({});
        unit.device->clearLog();
    }

    // Needed by tests that write sets, as the constructor leaves the unit without answers.
    void acknowledgeSends() { ScriptedHidRig::acknowledgeAll (*unit.device); }

    /** The report-9 writes since the last call, each cut to its first bytes. */
    std::vector<Bytes> sent (std::size_t bytes = 5)
    {
        std::vector<Bytes> result;
        for (auto report : unit.device->getWrittenBytes())
        {
            // Cutting makes packets of full length comparable with short lists; the default 5
            // keeps the report, the command, the item, the value and one byte after it.
            report.resize (bytes);
            result.push_back (report);
        }
        unit.device->clearLog();
        return result;
    }

    // Declaration order matters: the unit is plugged into the rig, and the kits use its registry.
    // Destruction runs backwards, so the kits go while the registry still exists.
    ScriptedHidRig rig;
    ScriptedHidRig::Plugged unit = rig.plug (41, 65, "unit");
    DirectKit direct { rig.registry() };
    RelayedKit relayed { rig.registry() };
};
} // namespace

TEST_F (FeatureBlocksTest, SendForms)
{
    acknowledgeSends();
    struct Case { const char* label; std::function<void()> change; std::vector<Bytes> expected; };
    // Each row changes one property and lists the complete log it must cause, with the value in
    // the fourth byte. The direct lavalier gain is command 14 with 0 in the third byte, and the
    // relayed one is command 14 with item 8. High-pass 0x102 goes out as 2, because only its low
    // byte is sent.
    const Case cases[] {
        { "lavalier direct", [&] { direct.WirelessLavGain::value = 5; }, { { 9, 14, 0, 5, 0 } } },
        { "lavalier relayed", [&] { relayed.WirelessLavGain::value = 5; }, { { 9, 14, 8, 5, 0 } } },
        { "LEDs direct", [&] { direct.WirelessLEDsBrightness::value = Brightness { 254 }; }, { { 9, 12, 0, 254, 0 } } },
        { "LEDs relayed", [&] { relayed.WirelessLEDsBrightness::value = Brightness { 1 }; }, { { 9, 14, 26, 1, 0 } } },
        { "lock/mute", [&] { relayed.WirelessQuibrelLockMute::value = true; }, { { 9, 14, 23, 1, 0 } } },
        { "time-out of transmitter 1", [&] { relayed.WirelessTimeoutEnabled::value = true; }, { { 9, 42, 0, 1, 0 } } },
        { "high-pass of transmitter 1", [&] { relayed.WirelessHpf::value = HighPassFiltrable { 0x102 }; }, { { 9, 44, 0, 2, 0 } } },
        { "gain assist of transmitter 1", [&] { relayed.WirelessGainAssist::mode = GainAssist { 7 }; }, { { 9, 23, 0, 7, 0 } } },
        { "drop-out", [&] { direct.WirelessDropoutEnabled::value = true; }, { { 9, 33, 0, 1, 0 } } },
        { "safety channel", [&] { direct.WirelessSafetyChannel::value = 3; }, { { 9, 7, 0, 3, 0 } } },
        { "backlight", [&] { direct.WirelessBackLight::value = 9; }, { { 9, 4, 0, 9, 0 } } },
        { "gain-assist level is not sent", [&] { direct.WirelessGainAssist::level = 4; }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        c.change();
        // Reading the log also empties it, so a row sees only its own writes.
        EXPECT_EQ (sent(), c.expected);
    }

    // Every sending block but the drop-out raises its pending flag.
    EXPECT_TRUE (direct.WirelessLavGain::pendingChange && relayed.WirelessHpf::pendingChange
                 && relayed.WirelessQuibrelLockMute::pendingChange && direct.WirelessBackLight::pendingChange);
}

TEST_F (FeatureBlocksTest, NothingIsSentUnderTheGuard)
{
    acknowledgeSends();
    {
        // The guard is up until the end of this block and then returns to its earlier state, which
        // the last check of the test confirms.
        const WirelessDevice::GuardScope scope (direct.refreshGuard);
        direct.WirelessLavGain::value = 7;
        direct.WirelessLEDsBrightness::value = Brightness { 1 };
        direct.WirelessGainAssist::mode = GainAssist { 9 };
        direct.WirelessDropoutEnabled::value = true;
        direct.WirelessSafetyChannel::value = 2;
        direct.WirelessBackLight::value = 2;
    }
    EXPECT_TRUE (sent().empty());
    EXPECT_FALSE (direct.WirelessLavGain::pendingChange);
    EXPECT_EQ (direct.WirelessGainAssist::level.get(), 20) << "the level follows only a sent mode";
    EXPECT_FALSE (direct.refreshGuard) << "restored";
}

TEST_F (FeatureBlocksTest, GainAssistLevelFollowsTheMode)
{
    acknowledgeSends();
    // Mode 12 gives level 10, 2 gives 0 and 32 gives 30, which is the mode less 2. The modes 0, 1
    // and 33 lie outside that range and leave the level alone, so they still show the 30 set by
    // 32; the order of the rows matters.
    struct Case { int mode; int level; };
    // The mode starts at 2, so the table begins elsewhere.
    for (const auto& c : { Case { 12, 10 }, Case { 2, 0 }, Case { 32, 30 }, Case { 0, 30 }, Case { 1, 30 }, Case { 33, 30 } })
    {
        direct.WirelessGainAssist::mode = GainAssist { c.mode };
        EXPECT_EQ (direct.WirelessGainAssist::level.get(), c.level) << c.mode;
    }
}

TEST_F (FeatureBlocksTest, LedAlternateEncoding)
{
    acknowledgeSends();
    relayed.WirelessLEDsBrightness::alternateEncoding = true;
    direct.WirelessLEDsBrightness::alternateEncoding = true;

    // The alternate form sends a level number: 223, 254, 1 and 2 become 0, 1, 2 and 3. Other
    // values, such as 77, fall back to 0.
    struct Case { int brightness; std::uint8_t level; };
    for (const auto& c : { Case { 223, 0 }, Case { 254, 1 }, Case { 1, 2 }, Case { 2, 3 }, Case { 0, 0 }, Case { 77, 0 } })
    {
        SCOPED_TRACE (c.brightness);
        // The relayed kit is changed first, which fixes the order of the two packets expected
        // below.
        relayed.WirelessLEDsBrightness::value.assign (Brightness { static_cast<std::uint8_t> (c.brightness) });
        direct.WirelessLEDsBrightness::value.assign (Brightness { static_cast<std::uint8_t> (c.brightness) });
        EXPECT_EQ (sent (6), (std::vector<Bytes> { { 9, 61, 0, 2, c.level, 0 }, { 9, 61, 0, 0, c.level, 0 } }))
            << "the second transmitter is target 2, the device itself 0";
    }

    // Removes the general acknowledgement, so that the pushed report is the only reply a read can
    // take.
    unit.device->onWrite ({});
    struct Read { std::uint8_t level; int brightness; };
    // Reading reverses the table, and an unknown level such as 9 falls back to 223, the brightness
    // of level 0.
    for (const auto& r : { Read { 0, 223 }, Read { 1, 254 }, Read { 2, 1 }, Read { 3, 2 }, Read { 9, 223 } })
    {
        {
            const WirelessDevice::GuardScope scope (direct.refreshGuard);
            // None of the rows expects 5, so a refresh that stored nothing would be noticed. The
            // guard keeps this assignment from writing a set.
            direct.WirelessLEDsBrightness::value.assign (Brightness { 5 });
        }
        unit.device->pushInputReport ({ 9, 61, 0x41, r.level });
        direct.WirelessLEDsBrightness::refresh();
        EXPECT_EQ (static_cast<int> (direct.WirelessLEDsBrightness::value.get()), r.brightness) << int (r.level);
    }
    const auto reads = sent (4);
    // A read has 1 in the third byte, followed by the target, here 0 for the device itself.
    EXPECT_EQ (reads.back(), (Bytes { 9, 61, 1, 0 }));
}

TEST_F (FeatureBlocksTest, RefreshReadsBackWithoutSending)
{
    // The patterns include the 1 that marks a read, so a set sent by mistake would get no answer
    // from them.
    unit.device->answer ({ 9, 14, 1, 0 }, { { { 9, 14, 0x41, 42 } } });
    unit.device->answer ({ 9, 12, 1, 0 }, { { { 9, 12, 0x41, 254 } } });
    unit.device->answer ({ 9, 7, 1, 0 }, { { { 9, 7, 0x41, 3 } } });
    direct.WirelessLavGain::refresh();
    direct.WirelessLEDsBrightness::refresh();
    direct.WirelessSafetyChannel::refresh();
    EXPECT_EQ (direct.WirelessLavGain::value.get(), 42);
    EXPECT_EQ (direct.WirelessLEDsBrightness::value.get(), Brightness { 254 });
    EXPECT_EQ (direct.WirelessSafetyChannel::value.get(), 3);
    EXPECT_EQ (sent (4), (std::vector<Bytes> { { 9, 14, 1, 0 }, { 9, 12, 1, 0 }, { 9, 7, 1, 0 } })) << "reads only";

    // The drop-out switch is on only for a read of 1.
    for (auto [byte, on] : { std::pair { 1, true }, std::pair { 2, false }, std::pair { 0, false }, std::pair { 1, true }, std::pair { 255, false } })
    {
        // Queued ahead of the refresh, which takes it as the reply to its own read. The rows
        // switch the value on and off repeatedly, so a refresh that kept the old value would fail.
        unit.device->pushInputReport ({ 9, 33, 0x41, static_cast<std::uint8_t> (byte) });
        direct.WirelessDropoutEnabled::refresh();
        EXPECT_EQ (direct.WirelessDropoutEnabled::value.get(), on) << byte;
    }
    // Five refreshes give five writes; a value sent back to the unit would add to them.
    EXPECT_EQ (sent (2), std::vector<Bytes> (5, Bytes { 9, 33 }));

    // A failed read changes nothing and leaves the guard as it was.
    unit.device->setSilent (true);
    // The unit does not answer now, so the 42 from the first refresh has to survive.
    direct.WirelessLavGain::refresh();
    EXPECT_EQ (direct.WirelessLavGain::value.get(), 42);
    EXPECT_FALSE (direct.refreshGuard);
}

// A poll that read the device before a local change reached it is dropped whole; the next applies.
TEST_F (FeatureBlocksTest, StalePollIsDropped)
{
    // These answers match reads only. The sets below therefore get no acknowledgement, yet the
    // local values stay and count as pending.
    unit.device->answer ({ 9, 7, 1 }, { { { 9, 7, 0x41, 1 } } });
    unit.device->answer ({ 9, 21, 1 }, { { { 9, 21, 0x41, 12, 10 } } });

    direct.WirelessSafetyChannel::value = 4;
    direct.WirelessGainAssist::mode = GainAssist { 5 };
    // The reads bring 1 and 12 while the changes to 4 and 5 are still pending. Both polls succeed,
    // but their posted values are discarded when the message loop runs, and this also clears the
    // pending flag.
    ASSERT_TRUE (direct.WirelessSafetyChannel::poll (false));
    ASSERT_TRUE (direct.WirelessGainAssist::poll (false));
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (direct.WirelessSafetyChannel::value.get(), 4);
    EXPECT_EQ (direct.WirelessGainAssist::mode.get(), GainAssist { 5 });
    EXPECT_FALSE (direct.WirelessSafetyChannel::pendingChange);

    ASSERT_TRUE (direct.WirelessSafetyChannel::poll (false));
    ASSERT_TRUE (direct.WirelessGainAssist::poll (false));
    // Discards the sets and reads logged so far, so that the later check sees only writes caused
    // by applying the values.
    sent();
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return direct.WirelessSafetyChannel::value.get() == 1; }, 2000));
    EXPECT_EQ (direct.WirelessGainAssist::mode.get(), GainAssist { 12 });
    EXPECT_EQ (direct.WirelessGainAssist::level.get(), 10) << "read after the mode; the mode's own rule sends nothing";
    EXPECT_TRUE (sent().empty()) << "applied under the guard";

    // Synchronous polls apply at once.
    direct.WirelessBackLight::value.assign (0);
    // The assignment above counts as a local change, so the flag is lowered by hand to keep the
    // poll from being taken as stale.
    direct.WirelessBackLight::pendingChange = false;
    unit.device->answer ({ 9, 4, 1 }, { { { 9, 4, 0x41, 6 } } });
    EXPECT_TRUE (direct.WirelessBackLight::poll (true));
    EXPECT_EQ (direct.WirelessBackLight::value.get(), 6);
}

TEST_F (FeatureBlocksTest, ChargeCase)
{
    // The fourth byte tells whether the case is present, and the next four are the serial, low
    // byte first: EF CD AB 00 reads 00ABCDEF with its leading zeros. A zero serial or an absent
    // case gives an empty string. The 0x91 row checks that a set top bit is not taken for a sign.
    struct Case { Bytes reply; bool present; const char* serial; };
    const Case cases[] {
        { { 9, 32, 0x41, 1, 0xEF, 0xCD, 0xAB, 0x00 }, true, "00ABCDEF" },
        { { 9, 32, 0x41, 1, 0, 0, 0, 0 }, true, "" },
        { { 9, 32, 0x41, 0, 0x44, 0x33, 0x22, 0x11 }, false, "" },
        { { 9, 32, 0x41, 1, 0x44, 0x33, 0x22, 0x91 }, true, "91223344" },
    };
    for (const auto& c : cases)
    {
        unit.device->pushInputReport (c.reply);
        EXPECT_TRUE (direct.WirelessChargeCase::poll (true));
        EXPECT_EQ (direct.present.get(), c.present);
        EXPECT_EQ (direct.serial.get(), juce::String (c.serial));
    }

    // A failed read does not count; after ten good ones the device is no longer asked.
    sent();
    // The four polls above have been counted, including the one that found no case. This one fails
    // and must leave the count at 4.
    unit.device->setSilent (true);
    EXPECT_FALSE (direct.WirelessChargeCase::poll (true));
    unit.device->setSilent (false);
    unit.device->answer ({ 9, 32 }, { { { 9, 32, 0x41, 1, 1, 0, 0, 0 } } });
    // Eight polls follow. The first six bring the count from 4 to 10, and the last two still
    // return true but write nothing, hence 1 + 6 writes below.
    for (int i = 4; i < 12; ++i)
        EXPECT_TRUE (direct.WirelessChargeCase::poll (true));
    EXPECT_EQ (direct.readCount.load(), WirelessChargeCase::readLimit);
    EXPECT_EQ (sent().size(), 1u + 6u) << "the failed read and six more before the limit";
}
