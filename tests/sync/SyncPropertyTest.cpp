/*
 * Checks how typed properties and signals tie a C++ value to one property of a synced tree.
 * ConsoleRig joins a client to a console tree, so a write through a property can be read back on
 * the console side, and an edit of the console tree shows up in the property. A property keeps a
 * cached value that get returns: set writes to the tree at once, while setAsync changes the cache
 * now and leaves the tree write to the message loop. Until its node exists a property is unbound
 * and holds just its own value. Tests that count messages take the count after construction,
 * because creating nodes can itself send changes.
 */
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>

#include <sync/SyncProperty.h>
#include <sync/SyncSignal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testsupport::ConsoleRig;
using testsupport::node;

namespace
{
const juce::Identifier MIXER ("MIXER"), CHANNELS ("CHANNELS"), CHANNEL ("CHANNEL"), SYSTEM ("SYSTEM");
const juce::Identifier gain ("gain"), label ("label"), muted ("muted"), colour ("colour"), count ("count"), request ("request");

// Counts the notifications of one property and remembers the cached value at each.
template <typename T>
struct Recorder : SyncPropertyBase<T>::Listener
{
    // v is the value to come, and p.get() is read at the same moment so that the two can be
    // compared.
    void propertyWillChange (SyncPropertyBase<T>& p, const T& v) override
    {
        willChange.push_back (v);
        cachedAtWillChange.push_back (p.get());
    }

    void propertyChanged (SyncPropertyBase<T>& p) override { changed.push_back (p.get()); }

    std::vector<T> willChange, cachedAtWillChange, changed;
};

// Channel 0 gets 0.25 and channel 1 gets 0.5. Quarters are exact in float and double, so a value
// that passes through SyncProperty<float> still compares equal to the stored one.
juce::ValueTree consoleWithChannels (int numChannels)
{
    auto channels = node (CHANNELS);

    for (int i = 0; i < numChannels; ++i)
        channels.appendChild (node (CHANNEL, { { gain, 0.25 * (i + 1) } }), nullptr);

    return node ("CONSOLE", {}, { node (MIXER, {}, { channels }) });
}

// console comes before rig because rig is built from it. A failed connect in SetUp is fatal, so
// the test body does not run on an unsynced client.
struct SyncPropertyTest : ::testing::Test
{
    juce::ValueTree console = consoleWithChannels (2);
    ConsoleRig rig { console };

    void SetUp() override { ASSERT_TRUE (rig.connect()); }

    // Reads the console's side, not the client's mirror, so a check on it covers the way over the
    // link too. An index out of range gives an invalid tree.
    juce::ValueTree consoleChannel (int i) { return console.getChildWithName (MIXER).getChildWithName (CHANNELS).getChild (i); }
};
} // namespace

TEST_F (SyncPropertyTest, MissingNodeIsCreatedWithItsDefaultAndASecondViewReadsIt)
{
    SyncProperty<int> first (&rig.client, { SYSTEM, "DISPLAY" }, count, 7);
    // The default of 99 goes unused, as the first view has already created the property with 7.
    SyncProperty<int> second (&rig.client, { SYSTEM, "DISPLAY" }, count, 99);

    EXPECT_EQ (first.get(), 7);
    EXPECT_EQ (second.get(), 7);
    // The console got the new nodes and the default, through JUCE's own decoder.
    EXPECT_EQ ((int) console.getChildWithName (SYSTEM).getChildWithName ("DISPLAY")[count], 7);
    EXPECT_EQ (rig.peer.changesRefused, 0);
}

TEST_F (SyncPropertyTest, IndexedChildIsAppendedOnlyAtTheParentsChildCount)
{
    // Two channels: index 2 is the next one, so the view appends it.
    SyncProperty<float> third (&rig.client, 2, { MIXER, CHANNELS, CHANNEL }, gain, 0.5f);
    EXPECT_TRUE (third.isBound());
    EXPECT_EQ (console.getChildWithName (MIXER).getChildWithName (CHANNELS).getNumChildren(), 3);
    EXPECT_FLOAT_EQ ((float) consoleChannel (2)[gain], 0.5f);

    // Index 9 does not exist and may not be appended: the view stays unbound instead of taking
    // another channel's values, and leaves channel 0 alone.
    SyncProperty<float> ninth (&rig.client, 9, { MIXER, CHANNELS, CHANNEL }, gain, 0.75f);
    EXPECT_FALSE (ninth.isBound());
    EXPECT_FLOAT_EQ (ninth.get(), 0.75f);
    // On an unbound view this stays local; the checks below confirm that no channel was written or
    // added.
    ninth.set (0.1f);
    EXPECT_DOUBLE_EQ ((double) consoleChannel (0)[gain], 0.25);
    EXPECT_EQ (console.getChildWithName (MIXER).getChildWithName (CHANNELS).getNumChildren(), 3);
}

TEST_F (SyncPropertyTest, UnboundIndexedViewBindsWhenTheConsoleAddsItsChild)
{
    // With two channels, index 3 is past the next free place, so the view does not append and has
    // to wait.
    SyncProperty<float> fourth (&rig.client, 3, { MIXER, CHANNELS, CHANNEL }, gain, 0.0f);
    Recorder<float> recorder;
    fourth.addListener (&recorder);
    ASSERT_FALSE (fourth.isBound());

    auto channels = console.getChildWithName (MIXER).getChildWithName (CHANNELS);
    // This becomes index 2, one short of the child the view waits for.
    channels.appendChild (node (CHANNEL, { { gain, 0.9 } }), nullptr);
    EXPECT_FALSE (fourth.isBound());
    channels.appendChild (node (CHANNEL, { { gain, 0.8 } }), nullptr);

    ASSERT_TRUE (fourth.isBound());
    EXPECT_FLOAT_EQ (fourth.get(), 0.8f);
    // Binding counts as one change; the channel added before it caused none.
    ASSERT_EQ (recorder.changed.size(), 1u);

    fourth.set (0.3f);
    EXPECT_FLOAT_EQ ((float) consoleChannel (3)[gain], 0.3f);
    EXPECT_DOUBLE_EQ ((double) consoleChannel (0)[gain], 0.25);
    fourth.removeListener (&recorder);
}

TEST_F (SyncPropertyTest, ConsoleChangeCancelsAPendingDeferredWrite)
{
    SyncProperty<float> channelGain (&rig.client, 0, { MIXER, CHANNELS, CHANNEL }, gain, 0.0f);
    const auto sentBefore = rig.changesSentByClient();

    channelGain.setAsync (0.6f);
    EXPECT_FLOAT_EQ (channelGain.get(), 0.6f);
    // Arrives before the message loop has run, while 0.6 is still waiting to be written.
    consoleChannel (0).setProperty (gain, 0.125, nullptr);

    EXPECT_FLOAT_EQ (channelGain.get(), 0.125f);
    // Gives the dropped write its chance to run: without the cancelling, 0.6 would now overwrite
    // the console's 0.125.
    testsupport::runMessageLoopFor (50);
    EXPECT_FLOAT_EQ (channelGain.get(), 0.125f);
    EXPECT_DOUBLE_EQ ((double) consoleChannel (0)[gain], 0.125);
    EXPECT_EQ (rig.changesSentByClient(), sentBefore);
}

TEST_F (SyncPropertyTest, DeferredWritesCoalesceIntoOneWriteOfTheLastValue)
{
    SyncProperty<int> value (&rig.client, { SYSTEM }, count, 0);
    const auto sentBefore = rig.changesSentByClient();

    value.setAsync (1);
    value.setAsync (2);
    value.setAsync (3);
    // add and subtract work on the cached value, not on the tree, which still holds 0: 3 + 10 - 4
    // = 9.
    value.add (10);
    value.subtract (4);
    EXPECT_EQ (value.get(), 9);
    EXPECT_EQ ((int) console.getChildWithName (SYSTEM)[count], 0);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return rig.changesSentByClient() > sentBefore; }));
    // Runs the loop a little longer so that a second, surplus write would be seen by the count
    // below.
    testsupport::runMessageLoopFor (20);
    EXPECT_EQ (rig.changesSentByClient(), sentBefore + 1);
    EXPECT_EQ ((int) console.getChildWithName (SYSTEM)[count], 9);
}

TEST_F (SyncPropertyTest, SetNotifiesBeforeReturningOnlyWhenTheTreeChanges)
{
    SyncProperty<float> channelGain (&rig.client, 1, { MIXER, CHANNELS, CHANNEL }, gain, 0.0f);
    Recorder<float> recorder;
    channelGain.addListener (&recorder);
    const auto sentBefore = rig.changesSentByClient();

    channelGain.set (0.5f);   // the tree already holds 0.5
    EXPECT_TRUE (recorder.changed.empty());
    EXPECT_EQ (rig.changesSentByClient(), sentBefore);

    channelGain.set (0.75f);
    ASSERT_EQ (recorder.changed.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.changed[0], 0.75f);
    EXPECT_FLOAT_EQ (recorder.willChange[0], 0.75f);
    EXPECT_EQ (rig.changesSentByClient(), sentBefore + 1);
    EXPECT_FLOAT_EQ ((float) consoleChannel (1)[gain], 0.75f);
    channelGain.removeListener (&recorder);
}

TEST_F (SyncPropertyTest, VarComparisonRulesDecideWhatCountsAsAChange)
{
    SyncProperty<float> channelGain (&rig.client, 0, { MIXER, CHANNELS, CHANNEL }, gain, 0.0f);
    Recorder<float> recorder;
    channelGain.addListener (&recorder);

    // NaN never equals NaN: every write is a change.
    channelGain.set (std::numeric_limits<float>::quiet_NaN());
    channelGain.set (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (recorder.changed.size(), 2u);
    EXPECT_TRUE (std::isnan ((double) consoleChannel (0)[gain]));

    // An int var never equals a double var, even when the numbers agree.
    consoleChannel (0).setProperty (gain, 1, nullptr);
    // Counted after the console's edit. The cache now equals 1.0f, so what makes the next set a
    // change is the stored int meeting a double.
    const auto sentBefore = rig.changesSentByClient();
    channelGain.set (1.0f);
    EXPECT_EQ (rig.changesSentByClient(), sentBefore + 1);
    EXPECT_TRUE (consoleChannel (0)[gain].isDouble());
    channelGain.removeListener (&recorder);
}

TEST_F (SyncPropertyTest, DestroyingAPropertyCarriesOutItsPendingWrite)
{
    {
        // The inner scope ends before any message loop has run, so the destructor has to be what
        // writes "Studio A".
        SyncProperty<juce::String> name (&rig.client, { SYSTEM }, label, juce::String());
        name.setAsync ("Studio A");
    }

    EXPECT_EQ (console.getChildWithName (SYSTEM)[label].toString(), "Studio A");
}

TEST_F (SyncPropertyTest, ToggleFlipsTheCachedFlagAndOtherTypesIgnoreIt)
{
    SyncProperty<bool> mute (&rig.client, { SYSTEM }, muted);
    // Each call flips the cached flag, not the tree's, so three calls before the loop runs go
    // false, true, false, true.
    mute.toggle();
    mute.toggle();
    mute.toggle();
    EXPECT_TRUE (mute.get());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return (bool) console.getChildWithName (SYSTEM)[muted]; }));

    SyncProperty<float> channelGain (&rig.client, 0, { MIXER, CHANNELS, CHANNEL }, gain, 0.0f);
    channelGain.toggle();
    // Neither call moves a float property, so the gain stays at 0.25; add on the int property in
    // the coalescing test did take effect.
    channelGain.add (1.0f);
    EXPECT_FLOAT_EQ (channelGain.get(), 0.25f);
}

TEST_F (SyncPropertyTest, EveryFullSyncMakesEveryPropertyReportItsValue)
{
    SyncProperty<float> channelGain (&rig.client, 1, { MIXER, CHANNELS, CHANNEL }, gain, 0.0f);
    Recorder<float> recorder;
    channelGain.addListener (&recorder);

    // Holding the old root keeps that object alive, and != on ValueTree compares identity, not
    // content. The two roots have equal content here.
    const auto oldRoot = rig.client.getRoot();
    rig.peer.sendFullSync();

    EXPECT_NE (rig.client.getRoot(), oldRoot);
    // The value is 0.5 before and after, so the report comes from the sync itself and not from a
    // difference.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! recorder.changed.empty(); }));
    EXPECT_FLOAT_EQ (recorder.changed.back(), 0.5f);
    EXPECT_NE (channelGain.getNode(), juce::ValueTree());
    // Shows that the property has moved to the new tree; a node of the old one would lead to
    // oldRoot.
    EXPECT_EQ (channelGain.getNode().getRoot(), rig.client.getRoot());
    channelGain.removeListener (&recorder);
}

// Builds its own rig because the fixture would already have connected.
TEST (SyncPropertyUnbound, ValuesSetBeforeTheFirstFullSyncAreReplacedByTheConsoles)
{
    auto console = consoleWithChannels (1);
    ConsoleRig rig (console);

    SyncProperty<float> channelGain (&rig.client, 0, { MIXER, CHANNELS, CHANNEL }, gain, 0.1f);
    EXPECT_FALSE (channelGain.isBound());
    EXPECT_FLOAT_EQ (channelGain.get(), 0.1f);
    channelGain.set (0.9f);
    EXPECT_FLOAT_EQ (channelGain.get(), 0.9f);

    ASSERT_TRUE (rig.connect());
    EXPECT_TRUE (channelGain.isBound());
    EXPECT_FLOAT_EQ (channelGain.get(), 0.25f);
    // Neither the default 0.1 nor the 0.9 set while unbound was sent to the console.
    EXPECT_EQ (rig.changesSentByClient(), 0u);
}

TEST_F (SyncPropertyTest, SignalChangesTheTreeOnEveryWriteEvenWithTheSameValue)
{
    SyncSignal<double> progress (&rig.client, { SYSTEM }, request, 0.0);
    const auto sentBefore = rig.changesSentByClient();

    progress.set (0.5);
    progress.set (0.5);
    EXPECT_EQ (rig.changesSentByClient(), sentBefore + 2);

    // The console's side decodes value and toggle with JUCE's own var reader.
    const auto stored = console.getChildWithName (SYSTEM)[request];
    ASSERT_TRUE (stored.isBinaryData());
    // false means the stream reads the block in place, so stored has to outlive it. The value
    // comes first and the flag second, and the reads must keep that order.
    juce::MemoryInputStream in (*stored.getBinaryData(), false);
    EXPECT_DOUBLE_EQ ((double) juce::var::readFromStream (in), 0.5);
    EXPECT_FALSE ((bool) juce::var::readFromStream (in));   // flipped twice

    // The receiving side hears both of two identical requests from the console.
    Recorder<double> recorder;
    // Added after the two writes above, so only the console's requests are recorded.
    progress.addListener (&recorder);

    // The two payloads differ in the flag alone. With the same flag the second would equal the
    // stored value, and the tree would report no change.
    for (bool flag : { true, false })
    {
        juce::MemoryOutputStream payload;
        juce::var (0.25).writeToStream (payload);
        juce::var (flag).writeToStream (payload);
        console.getChildWithName (SYSTEM).setProperty (request, payload.getMemoryBlock(), nullptr);
    }

    EXPECT_EQ (recorder.changed, (std::vector<double> { 0.25, 0.25 }));
    progress.removeListener (&recorder);
}

TEST_F (SyncPropertyTest, SignalKeepsItsLastPayloadWhenTheStoredValueIsNotOne)
{
    SyncSignal<double> progress (&rig.client, { SYSTEM }, request, 0.0);
    // A value other than the default 0.0, so that keeping the last payload can be told from
    // falling back to the default.
    progress.set (0.75);

    auto system = console.getChildWithName (SYSTEM);
    system.setProperty (request, "not a payload", nullptr);
    EXPECT_DOUBLE_EQ (progress.get(), 0.75);

    // A binary value claiming a huge text is refused before JUCE's reader would allocate it.
    const uint8_t hostile[] { 0x04, 0xff, 0xff, 0xff, 0x7f, 0x05 };
    // The first five bytes give a size of 2^31 - 1 and the sixth is the type byte for text; no
    // text follows.
    system.setProperty (request, juce::MemoryBlock (hostile, sizeof (hostile)), nullptr);
    EXPECT_DOUBLE_EQ (progress.get(), 0.75);
}
