/*
 * Pins down how a session hands out its channel slots: which slot a source gets, and how
 * positions, colours, generic numbers and headphone indexes follow when channels come and go. Most
 * of it sits in a table of named cases, each run on a fresh rig that plugs in devices and reads
 * the slots back. Separate tests cover resetting a channel, the view of the selected mix, and the
 * layout announcement. That announcement is posted and not sent at once, so those tests pump the
 * message loop.
 */
#include "MixoraSessionRig.h"

#include <support/MessageLoop.h>
#include <sync/PadPalette.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace session_test;

namespace
{
constexpr int micKind = 23;
constexpr std::uint16_t micProduct = 28;
const ChannelUID soundsSource { { 16, 0 }, 1 };

std::vector<int> positions (MixoraSession& s)
{
    // Device and virtual channels share one sequence of positions, and -1 marks a channel that is
    // not placed. Sorting makes the result independent of slot order, so a gap or a duplicate
    // shows directly.
    std::vector<int> out;
    for (auto& c : s.deviceChannels)
        if (c.position.get() != -1)
            out.push_back (c.position.get());
    for (auto& c : s.virtualChannels)
        if (c.position.get() != -1)
            out.push_back (c.position.get());
    std::sort (out.begin(), out.end());
    return out;
}

struct ChannelCase
{
    const char* name;
    std::function<void (MixoraSessionRig&)> run;
};

const ChannelCase channelCases[] = {
    { "a fifth device is ignored",
      [] (MixoraSessionRig& r) {
          for (int i = 0; i < 4; ++i)
              r.plug (0x10 + i, micKind, micProduct);
          // The count is taken with the first four slots full, so the difference below belongs to
          // the fifth device alone.
          const auto before = r.channelsChangedCount;
          r.plug (0x20, micKind, micProduct);
          for (int i = 0; i < 4; ++i)
              EXPECT_EQ (r.slot (i).uid.get().uid.deviceId, 0x10 + i);
          // These slots stay empty although the device found no place: a plain microphone may not
          // spill into slots 4 to 6.
          for (int i = 4; i < 7; ++i)
              EXPECT_TRUE (r.slot (i).uid.get().hasNoDevice());
          EXPECT_EQ (r.channelsChangedCount, before + 1);   // still announced
      } },
    { "the console's sound-pad pair goes to slot 6 at the end, with the sounds channel's colour and sends",
      [] (MixoraSessionRig& r) {
          // The level is set before the console is plugged in, so finding it in slot 6 shows a
          // copy at assignment. The mute below is then changed on the slot and must travel the
          // other way.
          r.s().soundsChannel.mixes[2].outputLevelDB = -9.0f;
          r.plug (0x40, 1, 85, 24);
          EXPECT_EQ (r.slot (6).uid.get(), (ChannelUID { { 0x40, 1 }, 24 }));
          // The largest int sorts the pair behind any normal position without taking a number in
          // the sequence.
          EXPECT_EQ (r.slot (6).position.get(), INT_MAX);
          EXPECT_EQ (r.slot (6).colour.get(), juce::Colour (0xFF9EFF00));
          EXPECT_FLOAT_EQ (r.slot (6).mixes[2].outputLevelDB.get(), -9.0f);
          r.slot (6).mixes[4].mute = true;
          EXPECT_TRUE (r.s().soundsChannel.mixes[4].mute.get());
      } },
    { "removing position 2 of 0 to 4 closes the gap",
      [] (MixoraSessionRig& r) {
          r.plug (0x10, micKind, micProduct);
          r.plug (0x11, micKind, micProduct);
          r.plug (0x12, micKind, micProduct);
          r.s().addChannel (MixoraSession::virtualUid (7));
          r.s().addChannel (MixoraSession::virtualUid (8));
          EXPECT_EQ (positions (r.s()), (std::vector<int> { 0, 1, 2, 3, 4 }));
          // Slot 2 holds position 2. The virtual channels behind it move from 3 and 4 to 2 and 3,
          // so closing the gap has to reach across both channel arrays.
          r.s().removeChannel (r.slot (2).uid.get());
          EXPECT_EQ (positions (r.s()), (std::vector<int> { 0, 1, 2, 3 }));
          EXPECT_EQ (r.s().virtualChannels[1].position.get(), 3);
      } },
    { "generic channels above a removed one are renumbered, also after a reorder",
      [] (MixoraSessionRig& r) {
          for (int i = 0; i < 3; ++i)
              r.s().addChannel (MixoraSession::genericUid (0));
          // The same number was requested three times, yet the third channel is number 2: adding
          // assigns the next free generic number.
          ASSERT_EQ (r.slot (2).uid.get(), MixoraSession::genericUid (2));
          // The user drags generic channel 0 to the end.
          r.slot (0).position = 2;
          r.slot (1).position = 0;
          r.slot (2).position = 1;
          // Number 1 sits at position 0 after the reorder. Removing it turns number 2 into number
          // 1 and moves positions 2 and 1 down to 1 and 0. Numbers follow the old numbers and not
          // the positions, so slot 0 keeps number 0 although it is shown last.
          r.s().removeChannel (MixoraSession::genericUid (1));
          EXPECT_EQ (r.slot (0).uid.get(), MixoraSession::genericUid (0));
          EXPECT_TRUE (r.slot (1).uid.get().hasNoDevice());
          EXPECT_EQ (r.slot (2).uid.get(), MixoraSession::genericUid (1));
          EXPECT_EQ (r.slot (0).position.get(), 1);
          EXPECT_EQ (r.slot (2).position.get(), 0);
      } },
    { "a returning device gets its processing switches back",
      [] (MixoraSessionRig& r) {
          const auto u = r.plug (0x10, micKind, micProduct);
          auto gate = r.slot (0).noiseGate.get();
          gate.enabled = true;
          r.slot (0).noiseGate = gate;
          auto comp = r.slot (0).compressor.get();
          comp.enabled = false;
          r.slot (0).compressor = comp;
          r.s().removeChannel (u);
          // Another source passes through the slot meanwhile.
          r.plug (0x11, micKind, micProduct);
          r.s().removeChannel (r.slot (0).uid.get());
          r.s().addChannel (u);
          EXPECT_TRUE (r.slot (0).noiseGate.get().enabled);
          EXPECT_FALSE (r.slot (0).compressor.get().enabled);
          EXPECT_TRUE (r.slot (0).dunmor.get().enabled);
      } },
    { "colours: the first unused palette colour, transparent black once all twelve are used",
      [] (MixoraSessionRig&) {
          std::vector<juce::Colour> used;
          for (auto argb : padPalette)
              used.emplace_back (argb);
          // With no colour left the result is fully transparent, a value that callers can tell
          // from a palette entry.
          EXPECT_EQ (MixoraSession::chooseColour (used), juce::Colour (0x00000000));
          used.erase (used.begin() + 7);
          EXPECT_EQ (MixoraSession::chooseColour (used), juce::Colour (padPalette[7]));
      } },
    { "the n-th visible device: none in an empty session; A, A, B gives A's second channel for 1",
      [] (MixoraSessionRig& r) {
          // The lookup returns a reference and so cannot return nothing. The spare channel stands
          // in for a miss, which is why it must carry no device.
          EXPECT_EQ (&r.s().getVisibleChannel (0), &r.s().spareDeviceChannel);
          EXPECT_TRUE (r.s().getVisibleChannel (0).uid.get().hasNoDevice());
          r.plug (0x10, 22, 35, 1);
          r.plug (0x10, 22, 35, 2);
          r.plug (0x11, micKind, micProduct);
          EXPECT_EQ (&r.s().getVisibleChannel (0), &r.slot (0));
          EXPECT_EQ (&r.s().getVisibleChannel (1), &r.slot (1));
          EXPECT_EQ (&r.s().getVisibleChannel (2), &r.s().spareDeviceChannel);
          EXPECT_EQ (r.s().countConnectedDevices(), 2);
      } },
    { "headphone indexes by position, one per device",
      [] (MixoraSessionRig& r) {
          r.plug (0x10, 22, 35, 1);
          r.plug (0x11, micKind, micProduct);
          r.plug (0x10, 22, 35, 2);
          // A negative position other than -1 still counts as placed. The order is now slot 1,
          // slot 0, slot 2, and the two channels of device 0x10 share index 1.
          r.slot (1).position = -5;   // the second device is shown first
          r.s().assignHeadphoneIndexes();
          EXPECT_EQ (r.slot (1).headphoneIndex.get(), 0);
          EXPECT_EQ (r.slot (0).headphoneIndex.get(), 1);
          EXPECT_EQ (r.slot (2).headphoneIndex.get(), 1);
      } },
    { "the sound-pad pair follows the console's pads and the sounds channel",
      [] (MixoraSessionRig& r) {
          const UID console { 0x40, 1 };
          r.devices.addDevice (console, 85);
          // Naming the console as the pads' device is enough to fill slot 6; no addChannel call is
          // made for the pair.
          r.pads.sessionUid = console;
          EXPECT_EQ (r.slot (6).uid.get(), (ChannelUID { console, 24 }));
          // The pair needs two things at once, the sounds channel in the session and pads that are
          // not syncing. Taking either away empties the slot, and restoring the sounds channel
          // fills it again.
          r.s().removeChannel (soundsSource);
          EXPECT_TRUE (r.slot (6).uid.get().hasNoDevice());
          r.s().addChannel (soundsSource);
          EXPECT_EQ (r.s().soundsChannel.uid.get(), soundsSource);
          EXPECT_EQ (r.slot (6).uid.get(), (ChannelUID { console, 24 }));
          r.pads.state = SmartPads::StateType::syncing;
          EXPECT_TRUE (r.slot (6).uid.get().hasNoDevice());
      } },
};
} // namespace

TEST (MixoraSessionChannels, SlotsColoursPositionsAndLookups)
{
    for (const auto& c : channelCases)
    {
        SCOPED_TRACE (c.name);
        MixoraSessionRig rig;
        // The rig is built inside the loop so that slots, counters and remembered settings start
        // afresh for each case.
        c.run (rig);
    }
}

TEST (MixoraSessionChannels, ResetEmptiesTheChannelButKeepsItsSends)
{
    MixoraSessionRig rig;
    const auto u = rig.plug (0x10, micKind, micProduct);
    rig.slot (0).mixes[3].outputLevelDB = -7.0f;
    rig.s().removeChannel (u);
    EXPECT_TRUE (rig.slot (0).uid.get().hasNoDevice());
    EXPECT_TRUE (rig.slot (0).name.get().isEmpty());
    EXPECT_EQ (rig.slot (0).position.get(), -1);
    EXPECT_FALSE (rig.slot (0).connected.get());
    // The send levels belong to the slot and not to the source, so they outlive the removal.
    EXPECT_FLOAT_EQ (rig.slot (0).mixes[3].outputLevelDB.get(), -7.0f);

    int emitted = 0;
    sigslot::scoped_connection c = rig.slot (0).uid.changed.connect ([&] (const ChannelUID&) { ++emitted; });
    // The channel is already empty here. Resetting it again must not announce a change of source,
    // or listeners would react to nothing.
    rig.slot (0).reset();
    EXPECT_EQ (emitted, 0);
}

TEST (MixoraSessionChannels, TheCurrentMixViewFollowsTheSelectedMix)
{
    MixoraSessionRig rig;
    auto& v = rig.s().virtualChannels[0];
    v.mixes[3].outputLevelDB = -20.0f;
    v.mixes[3].mute = true;
    // This selection maps to index 3 of the mixes, so the view has to pick up the values written
    // there before the switch.
    rig.s().selectedMix = MixTypeMixora::headphone3;
    EXPECT_FLOAT_EQ (v.currentLevelDB.get(), -20.0f);
    EXPECT_TRUE (v.currentMute.get());

    // Writing through the view changes the selected mix alone; index 0 keeps its 0 dB.
    v.currentLevelDB = -3.0f;
    EXPECT_FLOAT_EQ (v.mixes[3].outputLevelDB.get(), -3.0f);
    EXPECT_FLOAT_EQ (v.mixes[0].outputLevelDB.get(), 0.0f);

    // Switching must load the new mix into the view without writing the old mix's -3 dB into it,
    // and without disturbing the value stored at index 3.
    rig.s().selectedMix = MixTypeMixora::stream;
    EXPECT_FLOAT_EQ (v.currentLevelDB.get(), 0.0f);
    EXPECT_FLOAT_EQ (v.mixes[3].outputLevelDB.get(), -3.0f);
}

TEST (MixoraSessionChannels, PostedWorkFindsADestroyedSessionHarmlessly)
{
    MixoraSessionRig rig;
    const auto u = rig.plug (0x10, micKind, micProduct);
    rig.slot (0).headphoneIndex = 0;
    rig.s().removeChannel (u);           // posts channelsChanged
    rig.mixerPads.fadeActive = true;     // posts a monitoring update per slot
    const int before = rig.channelsChangedCount;
    // Both posted jobs are still queued when the session goes away. They run in the loop below,
    // where they have to notice that it is gone before touching it. The counter lives in the rig
    // and so can still be read.
    rig.session.reset();
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (rig.channelsChangedCount, before);
}

TEST (MixoraSessionChannels, RemovalAnnouncesTheNewLayoutLater)
{
    MixoraSessionRig rig;
    const auto u = rig.plug (0x10, micKind, micProduct);
    const int before = rig.channelsChangedCount;
    rig.s().removeChannel (u);
    // The count must not move inside the call: a listener hears of the change once the removal is
    // complete and the message loop runs.
    EXPECT_EQ (rig.channelsChangedCount, before);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return rig.channelsChangedCount == before + 1; }));
}
