/*
 * Runs effect chains against a console tree with two empty channel nodes, joined to the client by
 * a connected rig. Making a chain fills its channel's node with defaults, assigning one chain to
 * another writes the differing values later from the message loop, and visit walks two chains in
 * step. The tests therefore read the console's nodes, and let the loop run before judging what an
 * assignment did.
 */
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>
#include <support/PropertyChangeLog.h>

#include <sync/ChannelEffectChain.h>
#include <sync/Identifiers.h>

#include <gtest/gtest.h>

using testsupport::ConsoleRig;
using testsupport::node;
using testsupport::PropertyChangeLog;

namespace
{
struct ChannelEffectChainTest : ::testing::Test
{
    juce::ValueTree console = node ("BROZEL", {}, { node (IDs::CHANNEL), node (IDs::CHANNEL) });
    // Declared after the console because it is initialised from it.
    ConsoleRig rig { console };

    void SetUp() override { ASSERT_TRUE (rig.connect()); }
};
} // namespace

TEST_F (ChannelEffectChainTest, FreshChannelShowsTheDefaults)
{
    ChannelEffectChain chain (&rig.client, 0);
    EXPECT_EQ (console.getChild (0).getNumProperties(), 47);
    EXPECT_EQ (console.getChild (1).getNumProperties(), 0);

    EXPECT_EQ (chain.compressor.threshold.getValueText(), "-19.8dB");
    EXPECT_EQ (chain.compressor.gain.getValueText(), "2.0dB");
    EXPECT_EQ (chain.noiseGate.range.getValueText (false), "84.0dB");
    // The same stored value in its other form: 84 - 100 = -16.
    EXPECT_EQ (chain.noiseGate.range.getValueText (true), "-16.0dB");
    EXPECT_TRUE (chain.noiseGate.on.get());
    EXPECT_EQ (chain.highPass.slope.getValueText(), "12dB/Oct");
    EXPECT_EQ (chain.pan.left.getValueText(), "L: 100%");
    EXPECT_EQ (chain.exciter.veylaMix.getValueText(), "55%");
}

TEST_F (ChannelEffectChainTest, AssignmentCopiesStoredValuesToTheOtherChannelCompressorFirst)
{
    ChannelEffectChain source (&rig.client, 0), target (&rig.client, 1);
    source.compressor.on.set (false);
    source.compressor.threshold.set (0.1f);
    source.pan.right.set (0.9f);
    source.noiseGate.range.set (0.0f);
    testsupport::runMessageLoopFor (20);

    PropertyChangeLog log (console.getChild (1));
    target = source;
    EXPECT_TRUE (log.names.empty()) << "the writes are deferred";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return log.names.size() == 4; }));
    // The wait above ends at the fourth change; this extra time lets a surplus fifth one show up
    // in the log.
    testsupport::runMessageLoopFor (20);

    // only values that differ change the console's node, in declaration order
    const std::vector<juce::Identifier> expected { IDs::compressorOn, IDs::compressorThreshold, IDs::noiseGateRange, IDs::channelPanR };
    EXPECT_EQ (log.names, expected);
    EXPECT_FALSE ((bool) console.getChild (1)[IDs::compressorOn]);
    // The tree holds a double. Widening 0.1f and narrowing it again gives back the same float, so
    // an exact comparison works.
    EXPECT_EQ ((float) (double) console.getChild (1)[IDs::compressorThreshold], 0.1f);
    EXPECT_EQ ((float) (double) console.getChild (1)[IDs::channelPanR], 0.9f);
    // The copy carries the stored 0.0, which this property scales to 100.0.
    EXPECT_EQ (target.noiseGate.range.getScaledValue(), 100.0f);
}

TEST_F (ChannelEffectChainTest, EveryMemberIsPassedAndSelfAssignmentChangesNothing)
{
    ChannelEffectChain chain (&rig.client, 0), other (&rig.client, 1);
    int members = 0;
    // Each call gets the matching members of both chains. Their types vary, hence the generic
    // lambda and the comparison of plain addresses.
    ChannelEffectChain::visit (chain, other, [&] (auto& a, auto& b) {
        ++members;
        EXPECT_NE (&a, static_cast<const void*> (&b));
        EXPECT_EQ (a.getChildIndex(), 0);
    });
    EXPECT_EQ (members, 47);

    // Taken after both chains exist, since filling their nodes has already sent changes.
    const auto sentBefore = rig.changesSentByClient();
    PropertyChangeLog log (console.getChild (0));
    auto& self = chain;
    chain = self;
    // Assignment defers its writes, so an empty log means something only once the loop has run.
    testsupport::runMessageLoopFor (30);
    EXPECT_TRUE (log.names.empty());
    EXPECT_EQ (rig.changesSentByClient(), sentBefore);
    EXPECT_EQ (chain.compressor.threshold.getValueText(), "-19.8dB");
}
