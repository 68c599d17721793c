/*
 * Checks how channel state in the session becomes gains, mutes and mix choices in the mixer and
 * settings in the device records, and how one send moves the others. The cases sit in a table of
 * named lambdas, each run on a rig of its own, and a second test feeds levels that are not finite.
 * Results are read straight after an assignment, so the tests rely on changes being passed on
 * within the assignment itself. The mixer's limits of -60 and +6 dB are the reference for many of
 * the expected numbers.
 */
#include "MixoraSessionRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace session_test;

namespace
{
constexpr int micKind = 23;
constexpr std::uint16_t micProduct = 28;
// Serves both as the virtual uid's number and as the mixer's input number, while the channel
// itself sits at virtualChannels[0].
constexpr int system = 7;

struct RoutingCase
{
    const char* name;
    std::function<void (MixoraSessionRig&)> run;
};

const RoutingCase routingCases[] = {
    { "a send of +10 dB reaches the mixer clamped to +6 dB, -100 dB to -60 dB",
      [] (MixoraSessionRig& r) {
          r.s().addChannel (MixoraSession::virtualUid (system));
          r.s().virtualChannels[0].mixes[0].outputLevelDB = 10.0f;
          EXPECT_FLOAT_EQ (r.strip (system, 0).level.get(), gainOf (6.0f));
          r.s().virtualChannels[0].mixes[3].outputLevelDB = -100.0f;
          EXPECT_FLOAT_EQ (r.strip (system, 3).level.get(), gainOf (-60.0f));
      } },
    { "moving send 0 from -12 to -6 dB moves a linked send at 0 dB to 1.5 dB",
      [] (MixoraSessionRig& r) {
          r.s().addChannel (MixoraSession::virtualUid (system));
          auto& c = r.s().virtualChannels[0];
          // The order sets up the result. All linked sends follow to -12 dB, then send 2 alone is
          // put at 0 dB and send 4 is unlinked where it stands. The next move of send 0 therefore
          // leaves send 4 at -12 dB.
          c.mixes[0].outputLevelDB = -12.0f;
          c.mixes[2].outputLevelDB = 0.0f;
          c.mixes[4].link = false;
          c.mixes[0].outputLevelDB = -6.0f;
          // Send 0 rises by 6 dB but send 2 by only 1.5 dB: a link does not add the same number of
          // decibels to each send.
          EXPECT_NEAR (c.mixes[2].outputLevelDB.get(), 1.5f, 1e-3f);
          EXPECT_FLOAT_EQ (c.mixes[4].outputLevelDB.get(), -12.0f);
      } },
    { "a linked send at -70 dB stays at or below -70 dB as the stream send falls",
      [] (MixoraSessionRig& r) {
          r.s().addChannel (MixoraSession::virtualUid (system));
          auto& c = r.s().virtualChannels[0];
          // Already under the mixer's -60 dB floor. The link must not lift it back to that floor
          // while it recalculates the level.
          c.mixes[2].outputLevelDB = -70.0f;
          for (float level : { -6.0f, -12.0f, -30.0f, -60.0f })
          {
              c.mixes[0].outputLevelDB = level;
              EXPECT_LE (c.mixes[2].outputLevelDB.get(), -70.0f) << "stream send at " << level;
          }
          EXPECT_TRUE (r.strip (system, 2).level.get() <= gainOf (-60.0f));
      } },
    { "unlinking a disabled send mutes it; linking takes the stream send's level and mute",
      [] (MixoraSessionRig& r) {
          r.s().addChannel (MixoraSession::virtualUid (system));
          auto& c = r.s().virtualChannels[0];
          // The case needs a send that starts disabled; without that, the mute seen below would
          // prove nothing about unlinking.
          ASSERT_TRUE (c.mixes[5].disabled.get());
          c.mixes[5].link = false;
          EXPECT_TRUE (c.mixes[5].mute.get());
          EXPECT_TRUE (r.strip (system, 5).mute.get());
          c.mixes[3].link = false;
          c.mixes[3].outputLevelDB = -30.0f;
          c.mixes[0].mute = true;
          // An unlinked send ignores the stream send's mute. Linking it again gives up its own -30
          // dB for the stream send's 0 dB and takes over the mute.
          EXPECT_FALSE (c.mixes[3].mute.get());
          c.mixes[3].link = true;
          EXPECT_FLOAT_EQ (c.mixes[3].outputLevelDB.get(), 0.0f);
          EXPECT_TRUE (c.mixes[3].mute.get());
      } },
    { "an offline slot, or one whose device needs an update, is muted in all nine mixes",
      [] (MixoraSessionRig& r) {
          r.s().addChannel ({ { 0x10, micKind }, 1 });   // no such device
          r.devices.addDevice ({ 0x11, micKind }, micProduct);
          // Marked before the channel is added, so the new channel finds the device already
          // outdated.
          r.devices.outdated.insert (testsupport::FakeSessionDevices::key ({ 0x11, micKind }));
          r.s().addChannel ({ { 0x11, micKind }, 1 });
          // A ready device as the counterpart, showing that the mutes on inputs 0 and 1 come from
          // their state and not from the rig.
          r.plug (0x12, micKind, micProduct);
          EXPECT_TRUE (r.slot (1).updateAvailable.get());
          for (int m = 0; m < MixoraSession::numMixes; ++m)
          {
              EXPECT_TRUE (r.strip (0, m).mute.get()) << m;
              EXPECT_TRUE (r.strip (1, m).mute.get()) << m;
              // A device channel starts with only its monitor send disabled.
              EXPECT_EQ (r.strip (2, m).mute.get(), m == 7) << m;
          }
      } },
    { "input 6's linked sends leave the moving to the sounds channel",
      [] (MixoraSessionRig& r) {
          r.slot (6).mixes[0].outputLevelDB = -6.0f;
          EXPECT_FLOAT_EQ (r.s().soundsChannel.mixes[0].outputLevelDB.get(), -6.0f);
          EXPECT_NEAR (r.slot (6).mixes[2].outputLevelDB.get(), -6.0f, 1e-4f);   // moved once, not twice
          // Input 16 is the sounds channel's own strip, so the linked level has to arrive there as
          // well.
          EXPECT_NEAR (r.strip (16, 2).level.get(), gainOf (-6.0f), 1e-5f);
      } },
    { "the sounds channel's and an empty virtual channel's input levels are not routed",
      [] (MixoraSessionRig& r) {
          r.s().soundsChannel.inputLevelDB = -20.0f;
          r.s().virtualChannels[1].inputLevelDB = -20.0f;
          // A gain of 1 is 0 dB: the -20 dB was not passed on. With a source on the channel the
          // same level gives 0.1.
          EXPECT_FLOAT_EQ (r.inputStrip (16).level.get(), 1.0f);
          EXPECT_FLOAT_EQ (r.inputStrip (8).level.get(), 1.0f);
          r.s().addChannel (MixoraSession::virtualUid (8));
          r.s().virtualChannels[1].inputLevelDB = -20.0f;
          EXPECT_FLOAT_EQ (r.inputStrip (8).level.get(), gainOf (-20.0f));
      } },
    { "a headphone level byte of product 53 sets its headphone send: 50 gives -27 dB, 0 gives -60 dB",
      [] (MixoraSessionRig& r) {
          auto& record = r.devices.addDevice ({ 0x30, 25 }, 53);
          // Set before the channel exists, so the first check covers taking over the device's
          // level and the later change to 0 covers following it. Halfway between -60 and +6 dB is
          // -60 + 0.5 * 66 = -27.
          record.levelSetting.level = 50;
          r.s().addChannel ({ { 0x30, 25 }, 1 });
          ASSERT_TRUE (r.slot (0).connected.get());
          ASSERT_EQ (r.slot (0).headphoneIndex.get(), 0);
          EXPECT_FALSE (r.slot (0).mixes[1].link.get());
          EXPECT_FLOAT_EQ (r.slot (0).mixes[1].outputLevelDB.get(), -27.0f);
          record.levelSetting.level = 0;
          EXPECT_FLOAT_EQ (r.slot (0).mixes[1].outputLevelDB.get(), -60.0f);
      } },
    { "the listen send's level reaches the device's monitor level in percent",
      [] (MixoraSessionRig& r) {
          auto& record = r.devices.addDevice ({ 0x10, micKind }, micProduct);
          r.s().addChannel ({ { 0x10, micKind }, 1 });
          // Unlinked first, so the level is this send's own. The mapping is the reverse of the
          // headphone case: -27 dB gives 50 percent, and 20 dB is held at 100.
          r.slot (0).mixes[1].link = false;
          r.slot (0).mixes[1].outputLevelDB = -27.0f;
          EXPECT_EQ (record.levelSetting.level.get(), 50);
          r.slot (0).mixes[1].outputLevelDB = 20.0f;
          EXPECT_EQ (record.levelSetting.level.get(), 100);
          r.slot (0).mixes[1].mute = true;
          r.slot (0).mixes[1].outputLevelDB = 0.0f;
          // Mute outranks level: 0 dB alone would give a high percentage, yet the device gets 0.
          EXPECT_EQ (record.levelSetting.level.get(), 0);
      } },
    { "the first headphone device soloing itself keeps direct monitoring on STREAM; another solo ends it",
      [] (MixoraSessionRig& r) {
          auto& record = r.devices.addDevice ({ 0x10, micKind }, micProduct);
          r.s().addChannel ({ { 0x10, micKind }, 1 });
          r.s().addChannel (MixoraSession::virtualUid (system));
          EXPECT_TRUE (r.inputStrip (0).subtractInMixMinus.get());
          r.slot (0).solo = true;
          EXPECT_TRUE (r.s().anySolo.get());
          EXPECT_TRUE (r.inputStrip (0).subtractInMixMinus.get());
          EXPECT_TRUE (record.levelSetting.enabled.get());
          // Keeps send 1 from following send 0, so the 50 percent below can come only from the
          // stream send.
          r.slot (0).mixes[1].link = false;
          r.slot (0).mixes[0].outputLevelDB = -27.0f;   // STREAM is the listen path now
          EXPECT_EQ (record.levelSetting.level.get(), 50);
          // The other solo starts before the device's own ends, so anySolo stays true throughout
          // and the change in direct monitoring is due to who is soloed.
          r.s().virtualChannels[0].solo = true;
          r.slot (0).solo = false;
          EXPECT_TRUE (r.s().anySolo.get());
          EXPECT_FALSE (r.inputStrip (0).subtractInMixMinus.get());
          r.s().virtualChannels[0].solo = false;
          EXPECT_FALSE (r.s().anySolo.get());
          EXPECT_TRUE (r.inputStrip (0).subtractInMixMinus.get());
      } },
    { "the mix selections go to the mixer, the output mutes both ways",
      [] (MixoraSessionRig& r) {
          r.s().listenMix = MixTypeMixora::chat;
          r.s().selectedMix = MixTypeMixora::usb2;
          EXPECT_EQ (r.mixer.headphone1Mix.get(), MixTypeMixora::chat);
          EXPECT_EQ (r.mixer.meteredMix.get(), MixTypeMixora::usb2);
          // The headphone mute is changed at the mixer and read from the session, the monitor mute
          // the other way round, which covers both directions.
          r.mixer.headphone1Mute = true;
          EXPECT_TRUE (r.s().headphoneMute.get());
          r.s().monitorMute = true;
          EXPECT_TRUE (r.mixer.monitorMute.get());
          r.uiMode = UIMode::recordings;
          EXPECT_TRUE (r.mixer.playbackMode.get());
      } },
};
} // namespace

TEST (MixoraSessionRouting, ChannelStateReachesTheMixerAndTheDevices)
{
    // A failed ASSERT returns only from its lambda, so the cases after it still run, and the trace
    // names the one that failed.
    for (const auto& c : routingCases)
    {
        SCOPED_TRACE (c.name);
        MixoraSessionRig rig;
        c.run (rig);
    }
}

// A send level that is no number (a console can send a NaN) reaches the mixer as the lowest level,
// never as a NaN gain that would fill the mix with NaN samples.
TEST (MixoraSessionRouting, NonFiniteSendLevelsReachTheMixerAsTheLowest)
{
    const struct
    {
        const char* name;
        float level;
        int mix;
    } cases[] = {
        { "NaN in the stream mix", std::numeric_limits<float>::quiet_NaN(), 0 },
        { "NaN in a headphone mix", std::numeric_limits<float>::quiet_NaN(), 2 },
        { "+infinity", std::numeric_limits<float>::infinity(), 0 },
        { "-infinity", -std::numeric_limits<float>::infinity(), 3 },
    };
    constexpr int systemInput = 7;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MixoraSessionRig rig;
        rig.s().addChannel (MixoraSession::virtualUid (systemInput));
        auto& send = rig.s().virtualChannels[0].mixes[static_cast<size_t> (c.mix)];
        send.link = false;
        // Gives the strip an ordinary level first. If the bad level were simply ignored, the strip
        // would stay at -6 dB and the check would fail.
        send.outputLevelDB = -6.0f;
        send.outputLevelDB = c.level;
        // Even +infinity ends at -60 dB instead of the upper limit. A NaN set live also goes to
        // the floor, while one loaded from a file becomes 0 dB.
        EXPECT_FLOAT_EQ (rig.strip (systemInput, c.mix).level.get(), gainOf (-60.0f));
    }
}
