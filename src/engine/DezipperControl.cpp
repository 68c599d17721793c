/*
 * Applies a moving or settled gain to stereo audio: a recurrence steps the gain toward its target
 * once per sample, and vector passes handle a gain that stands still. The ramp forms share one
 * loop, which gets the coefficients and target once per call and returns the gain reached, kept in
 * current for the next block. copyByState picks ramp, clear or plain copy from a state word and
 * moves that word on when the ramp is close enough to its target.
 */
#include "DezipperControl.h"

#include <cmath>

DezipperControl::DezipperControl (LocalProperty<double>& rateSource, float initial)
    : DezipperControlBase (&rateSource, initial), rate (rateSource)
{
    // The base constructor has already computed the coefficients for the present rate, so the
    // handler is needed only for later changes.
    rateConnection = rateSource.changed.connect ([this] (double r) { updateCoefficients (r); });
}

void DezipperControl::setRampTime (double seconds)
{
    // Stored first, because updateCoefficients reads rampTime.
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
    // The target is fixed for the whole call, so its share of each step is a constant. With c0 =
    // 0.25, t = 1 and g = 0 the gain runs 0.25, 0.4375 and so on.
    const float k = c.c0 * t;

    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int j = i; j < i + 4; ++j)
        {
            // Once g equals t it is held, so rounding in the recurrence cannot push it off the
            // target again. The step comes before the multiply, so the first sample already has
            // the moved gain.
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
    // Leaves current where it was, so the ramp does not advance on a block that is not stereo.
    if (dst.getNumChannels() < 2 || src.getNumChannels() < 2)
        return;

    // Taking the write pointers also drops dst's cleared flag; otherwise the framework would go on
    // treating the buffer as silent.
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
            // The last 0.001 or less is not ramped: at 0.4995 with target 0.5, the next block is
            // copied at 0.5 directly.
            if (isFinished())
                levelState.exchange (settledState());
            break;

        case silent:
            dst.clear();
            break;

        default:
            copyStereo (src, dst, std::min (dst.getNumSamples(), src.getNumSamples()), audioTarget());
            break;
    }
}

namespace
{
/** True when channel 1 follows channel 0 directly for n samples, as a buffer's own allocation lays them
    out: both channels are then one run of 2n floats. */
bool backToBack (const juce::AudioBuffer<float>& b, int n) noexcept
{
    // Depends on n: for a 512-sample allocation, n = 64 gives false and the caller works channel
    // by channel.
    const float* const* p = b.getArrayOfReadPointers();
    return p[1] == p[0] + n;
}
} // namespace

void DezipperControl::scaleStereo (juce::AudioBuffer<float>& buffer, float g) noexcept
{
    using FVO = juce::FloatVectorOperations;
    const int n = buffer.getNumSamples();
    if (g == 1.0f || buffer.hasBeenCleared() || n <= 0 || buffer.getNumChannels() < 1)
        return;

    if (buffer.getNumChannels() >= 2 && backToBack (buffer, n))
    {
        float* d = buffer.getWritePointer (0);
        if (g == 0.0f)
            FVO::clear (d, 2 * n);
        else
            FVO::multiply (d, g, 2 * n);
        return;
    }

    for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
        buffer.applyGain (ch, 0, n, g);
}

void DezipperControl::copyStereo (const juce::AudioBuffer<float>& src, juce::AudioBuffer<float>& dst, int n, float g) noexcept
{
    using FVO = juce::FloatVectorOperations;
    // The channel check has to come before backToBack, which reads the second channel pointer.
    if (n <= 0 || dst.getNumChannels() < 2 || src.getNumChannels() < 2)
        return;

    if (backToBack (src, n) && backToBack (dst, n))
    {
        if (g == 0.0f)
        {
            // As the framework's copy at gain 0: zeroes, and a buffer flagged silent stays so.
            if (! dst.hasBeenCleared())
                FVO::clear (dst.getWritePointer (0), 2 * n);
            return;
        }

        float* d = dst.getWritePointer (0);
        const float* s = src.getReadPointer (0);
        if (g == 1.0f)
            FVO::copy (d, s, 2 * n);
        else
            FVO::copyWithMultiply (d, s, g, 2 * n);
        return;
    }

    for (int c = 0; c < 2; ++c)
        dst.copyFrom (c, 0, src.getReadPointer (c), n, g);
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
    // Each step closes only a fraction of the gap, so waiting for exact equality could take very
    // long. The tolerance is absolute, about -60 dB relative to a gain of 1.
    return std::abs (audioTarget() - current) <= 0.001f;
}

void DezipperControl::retarget (float g)
{
    if (! (target.value == g))
        target.set (g);
}
