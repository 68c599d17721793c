// The input strip's channel choice, level ramp, mute, suspend hold, ducking and fade exclusion, and the peak
// meter cells' fall at two sample rates.
#include "MixerTestSupport.h"

#include <engine/InputChannelStrip.h>
#include <engine/PeakMeterCell.h>
#include <engine/StereoDucker.h>
#include <sync/LevelScales.h>

#include <gtest/gtest.h>

#include <limits>

using namespace mixer_test;

namespace
{
/** What the mixer hands an input strip, with 28 capture channels: channel k holds k + 1 as a constant. */
struct StripRig : Params
{
    StripRig()
    {
        // A new juce::AudioBuffer holds undefined samples, so each buffer is filled here. The
        // envelope is 1 throughout, meaning no fade, and capture channel c reads 0.01 * (c + 1),
        // so channel 4 gives 0.05 and an output value tells which channel it came from.
        silenceBuffer.clear();
        envelope.clear();
        for (int i = 0; i < block; ++i)
            envelope.setSample (0, i, 1.0f);
        for (int c = 0; c < capture.getNumChannels(); ++c)
            for (int i = 0; i < block; ++i)
                capture.setSample (c, i, 0.01f * (float) (c + 1));
    }

    // Each test declares its strips after the rig, so they are destroyed before the buffers, relay
    // and ducker passed in here.
    std::unique_ptr<InputChannelStrip> makeStrip()
    {
        return std::make_unique<InputChannelStrip> (params, silenceBuffer, excludeHostRelay, envelope, ducker);
    }

    juce::AudioBuffer<float> silenceBuffer { 2, block };
    juce::AudioBuffer<float> envelope { 1, block };
    juce::AudioBuffer<float> capture { 28, block };
    LocalProperty<bool> fadeExcludeHost { false };
    // Members are built in declaration order: the relay must follow the property it is made from,
    // and the ducker must follow its settings.
    ParameterRelay<bool> excludeHostRelay { fadeExcludeHost };
    GateSettings duckerSettings;
    StereoDucker ducker { duckerSettings };
};

/** The first sample index, from now, at which |output| <= limit with the input held constant. */
int samplesUntilBelow (InputChannelStrip& strip, const juce::AudioBuffer<float>& capture, float reference, float limit)
{
    // Gives up after 200 blocks and returns -1, which no expected count can match. The count is
    // one-based: a hit on the first sample of the first block returns 1.
    for (int k = 0; k < 200; ++k)
    {
        strip.process (capture, block);
        for (int i = 0; i < block; ++i)
            if (std::abs (strip.outputBuffer.getSample (0, i)) <= limit * reference)
                return k * block + i + 1;
    }
    return -1;
}
} // namespace

TEST (InputChannelStrip, CaptureChannelsChooseStereoMonoOrSilence)
{
    struct Case
    {
        int first, second;
        float left, right;
    };
    // -1 means no channel. A single channel feeds both sides, whichever slot it is in; two
    // channels give left and right; and 40, beyond the 28 capture channels, gives silence and not
    // an out-of-range read.
    const Case cases[] { { -1, -1, 0.0f, 0.0f }, { 4, -1, 0.05f, 0.05f }, { -1, 7, 0.08f, 0.08f },
                         { 2, 3, 0.03f, 0.04f }, { 40, -1, 0.0f, 0.0f } };

    StripRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.first << ", " << c.second);
        auto strip = rig.makeStrip();
        strip->firstChannel.set ((InputSourceSlotMixora) c.first);
        strip->secondChannel.set ((InputSourceSlotMixora) c.second);
        strip->process (rig.capture, block);
        EXPECT_FLOAT_EQ (strip->outputBuffer.getSample (0, block - 1), c.left);
        EXPECT_FLOAT_EQ (strip->outputBuffer.getSample (1, block - 1), c.right);
        EXPECT_FLOAT_EQ (strip->dryBuffer.getSample (1, 0), c.right);
    }
}

TEST (InputChannelStrip, MuteFadesOverTheUndividedRampAndReturnsToLevel)
{
    StripRig rig;
    auto strip = rig.makeStrip();
    strip->firstChannel.set ((InputSourceSlotMixora) 0);
    strip->level.set (0.5f);
    for (int k = 0; k < 100; ++k)
        strip->process (rig.capture, block);
    ASSERT_NEAR (strip->outputBuffer.getSample (0, 0), 0.005f, 1e-6f);   // ramps end close by, unsnapped

    strip->mute.set (true);
    // The limit is a thousandth of the level, or -60 dB: 0.005 falls to 0.000005. For an
    // exponential fall, 6632 samples divided by ln 1000 = 6.908 make a time constant of about 960
    // samples.
    EXPECT_NEAR (samplesUntilBelow (*strip, rig.capture, 0.005f, 0.001f), 6632, 2);

    strip->mute.set (false);
    for (int k = 0; k < 100; ++k)
        strip->process (rig.capture, block);
    EXPECT_NEAR (strip->outputBuffer.getSample (1, block - 1), 0.005f, 1e-6f);
}

TEST (InputChannelStrip, SuspendSilencesUntilTheHoldEnds)
{
    StripRig rig;
    auto strip = rig.makeStrip();
    strip->firstChannel.set ((InputSourceSlotMixora) 0);

    // Suspending starts a 3000 ms timer, and the strip stays silent until that timer fires. The
    // 100 blocks leave the level ramp room to reach zero before the output is checked.
    strip->suspend (true);
    EXPECT_TRUE (strip->isTimerRunning());
    EXPECT_EQ (strip->getTimerInterval(), 3000);
    for (int k = 0; k < 100; ++k)
        strip->process (rig.capture, block);
    EXPECT_LE (std::abs (strip->outputBuffer.getSample (0, 0)), 1e-6f);

    // Called directly, so the test needs neither a three-second wait nor a message loop. The
    // callback has to stop its own timer, since a juce::Timer otherwise keeps repeating.
    strip->timerCallback();
    EXPECT_FALSE (strip->isTimerRunning());
    EXPECT_FALSE (strip->suspended);
    for (int k = 0; k < 100; ++k)
        strip->process (rig.capture, block);
    EXPECT_NEAR (strip->outputBuffer.getSample (0, 0), 0.01f, 1e-6f);
}

TEST (InputChannelStrip, APadFadeSparesTheDuckingKeyOnlyWhileTheHostIsExcluded)
{
    StripRig rig;
    for (int i = 0; i < block; ++i)
        rig.envelope.setSample (0, i, 0.25f);

    // The two strips differ only in duckingKey, so any difference in their output comes from that
    // flag.
    auto host = rig.makeStrip();
    auto other = rig.makeStrip();
    for (auto* s : { host.get(), other.get() })
        s->firstChannel.set ((InputSourceSlotMixora) 0);
    host->duckingKey.set (true);

    struct Case
    {
        bool excludeHost;
        float host, other;
    };
    // With the 0.25 envelope the capture's 0.01 becomes 0.0025. Only the key strip with the
    // exclusion on keeps 0.01.
    for (const auto& c : { Case { true, 0.01f, 0.0025f }, Case { false, 0.0025f, 0.0025f } })
    {
        SCOPED_TRACE (c.excludeHost);
        // Changed while both strips exist: the new value must reach them through the relay by the
        // next block.
        rig.fadeExcludeHost.set (c.excludeHost);
        host->process (rig.capture, block);
        other->process (rig.capture, block);
        EXPECT_FLOAT_EQ (host->outputBuffer.getSample (0, 7), c.host);
        EXPECT_FLOAT_EQ (other->outputBuffer.getSample (1, 7), c.other);
        // The dry buffer is taken before the fade, so it stays at 0.01 in both cases.
        EXPECT_FLOAT_EQ (host->dryBuffer.getSample (0, 7), 0.01f);
    }
}

TEST (InputChannelStrip, PrepareZeroReleasesAndProcessingThenDoesNothing)
{
    StripRig rig;
    auto strip = rig.makeStrip();
    // The strip follows the block size property at once, without a further call. At zero it holds
    // no buffers, and process must then return without writing, even though it is still asked for
    // a full block; setting the size back allocates them again.
    rig.params.blockSize.set (0);
    EXPECT_EQ (strip->dryBuffer.getNumChannels(), 0);
    EXPECT_EQ (strip->outputBuffer.getNumChannels(), 0);
    strip->process (rig.capture, block);
    rig.params.blockSize.set (block);
    EXPECT_EQ (strip->outputBuffer.getNumSamples(), block);
}

TEST (PeakMeterCell, FallsSixtyDecibelsInTwoAndThreeSecondsAtAnyRate)
{
    // The rate and the decay factors are static and shared by every cell, so this test sets 48 kHz
    // first and puts it back at the end. At that rate the factors must equal the LevelScales
    // constants exactly.
    PeakMeterCell::setSampleRate (48000.0);
    EXPECT_EQ (PeakMeterCell::fastDecay.load(), LevelScales::meterDecayFast);
    EXPECT_EQ (PeakMeterCell::slowDecay.load(), LevelScales::meterDecaySlow);

    for (const double fs : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        PeakMeterCell::setSampleRate (fs);
        PeakMeterCell cell;
        const float one = 1.0f;
        cell.accumulate (&one, 1);

        // The silence is fed in two parts: after 2 s the fast peak is down 60 dB to 0.001, and
        // after one more second the slow one is.
        const std::vector<float> quiet ((size_t) (3 * fs), 0.0f);
        cell.accumulate (quiet.data(), (int) (2 * fs));
        EXPECT_NEAR (cell.fastPeak.load(), 0.001f, 0.00002f);
        cell.accumulate (quiet.data(), (int) fs);
        EXPECT_NEAR (cell.slowPeak.load(), 0.001f, 0.00002f);
    }
    PeakMeterCell::setSampleRate (48000.0);
}

// A sample that is not finite reads as silence: the cell keeps its peak and decays as before, where an
// infinite sample once held it at infinity for good.
TEST (PeakMeterCell, NonFiniteSamplesReadAsSilence)
{
    PeakMeterCell::setSampleRate (48000.0);
    for (const float bad : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (bad);
        PeakMeterCell cell;
        // The bad sample sits between two finite ones, so both the kept peak and the sample after
        // it are covered. The 0.0001 tolerance leaves room for two samples of decay: the fast peak
        // loses about 0.00007 of its 0.5.
        const float samples[] = { 0.5f, bad, -0.25f };
        cell.accumulate (samples, 3);
        EXPECT_NEAR (cell.fastPeak.load(), 0.5f, 0.0001f);
        EXPECT_NEAR (cell.slowPeak.load(), 0.5f, 0.0001f);

        const std::vector<float> quiet (3 * 48000, 0.0f);
        cell.accumulate (quiet.data(), 2 * 48000);
        EXPECT_NEAR (cell.fastPeak.load(), 0.0005f, 0.00002f);
        cell.accumulate (quiet.data(), 48000);
        EXPECT_NEAR (cell.slowPeak.load(), 0.0005f, 0.00002f);
    }
}

TEST (InputChannelStrip, ADuckedStripFollowsTheDuckersCurveAndAnUnduckedOneDoesNot)
{
    StripRig rig;
    rig.ducker.setParameters (0.12f, 0.8f, 0.1f, 0.4f, 0.7f, 0.4f);
    rig.ducker.prepareToPlay (rate, block);
    juce::MidiBuffer midi;
    // 0.01 is -40 dB, well above the -52.8 dB threshold set by 0.12.
    auto side = constant (0.01f);
    for (int k = 0; k < 400; ++k)   // past the switch-on crossfade and the attack
        rig.ducker.processBlock (side, midi);
    // Sample 0 of the gain stands for the whole block, because the curve has settled near its -30
    // dB floor of 0.0316; the comparison below reads sample 100.
    const float duck = rig.ducker.gains()[0];
    ASSERT_LT (duck, 0.05f);

    auto strip = rig.makeStrip();
    strip->firstChannel.set ((InputSourceSlotMixora) 0);
    for (bool ducked : { true, false })
    {
        SCOPED_TRACE (ducked);
        // The same strip is switched between the two cases, and the change must take full effect
        // within the next block.
        strip->setDucked (ducked);
        strip->process (rig.capture, block);
        EXPECT_FLOAT_EQ (strip->outputBuffer.getSample (1, 100), 0.01f * (ducked ? duck : 1.0f));
    }
}
