/*
 * Shapes a block by cutting the fade-in, the fade-out and the silent tail to the block's span of
 * output positions. The max and min clamps keep each span inside the block, or empty, even when
 * stored bounds are out of order.
 */
#include "PlayerFades.h"

void PlayerFades::apply (juce::AudioBuffer<float>& block, int numSamples, juce::uint64 positionEnd) const noexcept
{
    if (! enabled.load() || numSamples <= 0)
        return;

    const auto n = (juce::uint64) numSamples;
    const juce::uint64 start = positionEnd >= n ? positionEnd - n : 0;
    const juce::uint64 end = start + n;
    const int channels = block.getNumChannels();

    auto ramp = [&] (juce::uint64 from, juce::uint64 to, float firstGain, float lastGain)
    {
        for (int ch = 0; ch < channels; ++ch)
            block.applyGainRamp (ch, (int) (from - start), (int) (to - from), firstGain, lastGain);
    };

    const juce::uint64 inStart = fadeInStart.load(), inEnd = fadeInEnd.load();
    const float inStep = (float) fadeInStep.load();
    const juce::uint64 a = std::max (start, inStart);
    const juce::uint64 b = std::max (a, std::min (std::max (inStart, inEnd), end));

    // With a fade-in from 0 to 1000 and a step of 0.001, the block from 480 to 960 ramps from 0.48
    // to 0.96.
    if (b > a)
        ramp (a, b, (float) (a - inStart) * inStep, (float) (b - inStart) * inStep);

    // An enabled envelope needs a real fade-out end: left at 0, it silences every block.
    const juce::uint64 outStart = fadeOutStart.load();
    const juce::uint64 outEnd = std::max (outStart, fadeOutEnd.load());
    const float outStep = (float) fadeOutStep.load();
    const juce::uint64 c = std::max (start, outStart);
    const juce::uint64 d = std::max (c, std::min (outEnd, end));

    // The abs keeps a rounding error just below zero from giving a negative gain at the fade's
    // end.
    if (d > c)
        ramp (c, d, std::abs (1.0f - (float) (c - outStart) * outStep), std::abs (1.0f - (float) (d - outStart) * outStep));

    // Every sample at or after the fade-out's end is silent (a block starting there too).
    if (outEnd < end)
    {
        const juce::uint64 silentFrom = std::max (outEnd, start);
        for (int ch = 0; ch < channels; ++ch)
            block.clear (ch, (int) (silentFrom - start), (int) (end - silentFrom));
    }
}
