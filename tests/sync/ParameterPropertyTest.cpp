/*
 * Checks that float properties bound to a console channel store a curve position in the node and
 * show it as units such as dB or ms, while a plain semitone property stores its raw number. The
 * fixture connects a client to a one-channel console, and the tests compare the console's node
 * with what the property reports. Writes go out through setAsync, so the message loop has to run
 * before the console is read.
 */
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>

#include <sync/Identifiers.h>
#include <sync/ParameterProperty.h>

#include <gtest/gtest.h>

using testsupport::ConsoleRig;
using testsupport::node;
using namespace DeckSyncEffects;

namespace
{
struct ParameterPropertyTest : ::testing::Test
{
    juce::ValueTree console = node ("BROZEL", {}, { node (IDs::CHANNEL, { { IDs::compressorThreshold, 0.5 } }) });
    ConsoleRig rig { console };

    void SetUp() override { ASSERT_TRUE (rig.connect()); }

    juce::ValueTree channel() { return console.getChild (0); }
};
} // namespace

TEST_F (ParameterPropertyTest, ShowsTheConsolesStoredValueThroughItsCurve)
{
    // The node already holds 0.5, so the default of 2/3 is not used: -60 + 0.5 * 60 gives -30 dB.
    GainProperty threshold (&rig.client, 0, { IDs::CHANNEL }, IDs::compressorThreshold, 2.0f / 3.0f, -60.0f, 0.0f);
    EXPECT_EQ (threshold.get(), 0.5f);
    EXPECT_EQ (threshold.getValueText(), "-30.0dB");

    // out-of-range and non-numbers from the console are clamped, never extrapolated
    for (const auto& [stored, shown] : { std::pair<juce::var, float> { 1.7, 0.0f }, { -0.2, -60.0f }, { juce::var ("nan"), -60.0f } })
    {
        channel().setProperty (IDs::compressorThreshold, stored, nullptr);
        EXPECT_EQ (threshold.getScaledValue(), shown) << stored.toString();
    }
}

TEST_F (ParameterPropertyTest, NormalisedUnitsReachTheConsoleAndNothingElse)
{
    AttackProperty attack (&rig.client, 0, { IDs::CHANNEL }, IDs::compressorAttack, 0.0f, 0.1f, 10.0f);
    EXPECT_EQ ((double) channel()[IDs::compressorAttack], 0.0) << "the default is a stored value";

    attack.setAsync (attack.normalise (0.7f));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return (double) channel()[IDs::compressorAttack] > 0.0; }));
    // 0.7 ms is seven times the 0.1 ms minimum, and the range covers log10 (10 / 0.1) = 2 decades,
    // so the stored position is log10 (7) / 2, about 0.42.
    EXPECT_NEAR ((double) channel()[IDs::compressorAttack], std::log10 (7.0) / 2.0, 1.0e-6);
    EXPECT_EQ (attack.getValueText(), "0.70ms");
    EXPECT_EQ (attack.getCurve().getSpan(), 2.0f);
}

TEST_F (ParameterPropertyTest, PitchShiftKeepsRawSemitones)
{
    ParameterProperty<SyncProperty<float>> semitones (&rig.client, 0, { IDs::CHANNEL }, IDs::pitchShiftSemitones, 7.0f, -12.0f, 12.0f);
    EXPECT_EQ (semitones.get(), 7.0f);
    EXPECT_EQ ((double) channel()[IDs::pitchShiftSemitones], 7.0);
    semitones.setAsync (-5.0f);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return (double) channel()[IDs::pitchShiftSemitones] == -5.0; }));
}
