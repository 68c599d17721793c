#include "DezipperControl.h"

#include <cmath>

DezipperControl::DezipperControl (LocalProperty<double>& rateSource, float initial)
    : DezipperControlBase (&rateSource, initial), rate (rateSource)
{
    rateConnection = rateSource.changed.connect ([this] (double r) { updateCoefficients (r); });
}

void DezipperControl::setRampTime (double seconds)
{
    rampTime = seconds;
    updateCoefficients (rate.value);
}

namespace
{
/** The per-sample recurrence, unrolled by four with a scalar tail; write (out, gain * in) stores. */
template <typename Write>
float runRamp (DezipperControlBase::Pair c, float t, float g, const float* inL, const float* inR, float* outL,
               float* outR, int n, Write write) noexcept
{
    const float k = c.c0 * t;

    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int j = i; j < i + 4; ++j)
        {
            g = (g != t) ? c.c1 * g + k : g;
            write (outL[j], g * inL[j]);
            write (outR[j], g * inR[j]);
        }

    for (; i < n; ++i)
    {
        g = (g != t) ? c.c1 * g + k : g;
        write (outL[i], g * inL[i]);
        write (outR[i], g * inR[i]);
    }

    return g;
}
} // namespace

void DezipperControl::ramp (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    current = runRamp (coefficients(), audioTarget(), current, inL, inR, outL, outR, n,
                       [] (float& o, float v) { o = v; });
}

void DezipperControl::rampAdd (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    current = runRamp (coefficients(), audioTarget(), current, inL, inR, outL, outR, n,
                       [] (float& o, float v) { o += v; });
}

void DezipperControl::rampCopy (const juce::AudioBuffer<float>& src, juce::AudioBuffer<float>& dst) noexcept
{
    const int n = std::min (dst.getNumSamples(), src.getNumSamples());
    if (dst.getNumChannels() < 2 || src.getNumChannels() < 2)
        return;

    auto* const* out = dst.getArrayOfWritePointers();
    ramp (src.getReadPointer (0), src.getReadPointer (1), out[0], out[1], n);
}

void DezipperControl::copyByState (const juce::AudioBuffer<float>& src, juce::AudioBuffer<float>& dst,
                                   std::atomic<std::int32_t>& levelState) noexcept
{
    switch (levelState.load())
    {
        case ramping:
            rampCopy (src, dst);
            if (isFinished())
                levelState.exchange (settledState());
            break;

        case silent:
            dst.clear();
            break;

        default:
        {
            const int n = std::min (dst.getNumSamples(), src.getNumSamples());
            if (dst.getNumChannels() >= 2 && src.getNumChannels() >= 2)
                for (int c = 0; c < 2; ++c)
                    dst.copyFrom (c, 0, src.getReadPointer (c), n, audioTarget());
            break;
        }
    }
}

void DezipperControl::rampInPlace (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() < 2)
        return;

    auto* const* io = buffer.getArrayOfWritePointers();
    ramp (io[0], io[1], io[0], io[1], buffer.getNumSamples());
}

bool DezipperControl::isFinished() const noexcept
{
    return std::abs (audioTarget() - current) <= 0.001f;
}

void DezipperControl::retarget (float g)
{
    if (! (target.value == g))
        target.set (g);
}
