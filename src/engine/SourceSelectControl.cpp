#include "SourceSelectControl.h"

#include <cmath>

SourceSelectControl::SourceSelectControl (LocalProperty<double>& sampleRate, double switchSeconds)
    : ramp (sampleRate, 1.0f)
{
    ramp.setRampTime (switchSeconds / 6.9);

    activeConnection = activeInput.changed.connect ([this] (ActiveInput a) {
        ramp.retarget (a == firstInput ? 1.0f : 0.0f);
        switchState.exchange (crossfading);
    });
}

void SourceSelectControl::select (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second,
                                  juce::AudioBuffer<float>& output) noexcept
{
    const int n = output.getNumSamples();
    if (n <= 0 || output.getNumChannels() < 2)
        return;

    const auto state = switchState.load();

    if (state == crossfading)
    {
        const int m = std::min ({ n, first.getNumSamples(), second.getNumSamples() });
        if (first.getNumChannels() < 2 || second.getNumChannels() < 2)
            return;

        const auto c = ramp.coefficients();
        const float t = ramp.audioTarget();
        const float k = c.c0 * t;
        float g = ramp.current;
        const float* a0 = first.getReadPointer (0);
        const float* a1 = first.getReadPointer (1);
        const float* b0 = second.getReadPointer (0);
        const float* b1 = second.getReadPointer (1);
        auto* const* out = output.getArrayOfWritePointers();
        for (int i = 0; i < m; ++i)
        {
            g = (g != t) ? c.c1 * g + k : g;
            const float l = g * a0[i] + (1.0f - g) * b0[i];
            const float r = g * a1[i] + (1.0f - g) * b1[i];
            out[0][i] = l;
            out[1][i] = r;
        }
        ramp.current = g;

        // The crossfade this block ran has ended. The message thread may retarget at any moment
        // (target first, then the state to crossfading): the state moves on only from the value read,
        // and goes back to crossfading when the target moved meanwhile, so a retarget is never lost.
        if (std::abs (t - g) <= 0.001f)
        {
            auto expected = state;
            if (switchState.compare_exchange_strong (expected, t != 0.0f ? firstInput : secondInput) && ramp.audioTarget() != t)
                switchState.store (crossfading);
        }
        return;
    }

    const auto& chosen = state == firstInput ? first : second;
    if (&chosen == &output || chosen.getNumChannels() < 2)
        return;

    const int m = std::min (n, chosen.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        output.copyFrom (ch, 0, chosen, ch, 0, m);
}
