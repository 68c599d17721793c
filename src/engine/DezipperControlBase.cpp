/*
 * Turns a sample rate and ramp time into the two weights of a one-pole smoother and runs it over
 * one or two channels. The weights and the target reach the processing side through atomics,
 * loaded once per process call, so a change made during a call is heard from the next one.
 */
#include "DezipperControlBase.h"

#include <bit>
#include <cmath>
#include <cstring>

DezipperControlBase::DezipperControlBase (LocalProperty<double>* rate, float initial)
    : target (initial), current (initial), sampleRate (rate), sharedTarget (initial)
{
    targetConnection = target.changed.connect ([this] (float t) { sharedTarget.store (t, std::memory_order_relaxed); });
    // Fills packed, whose initial zero would mean two zero weights and a gain that drops to 0 on
    // its first step.
    setSampleRate (sampleRate->value);
}

void DezipperControlBase::setSampleRate (double r)
{
    if (sampleRate->value != r)
        sampleRate->set (r);

    // Needed even after the set above, as this class does not itself listen to the rate property.
    updateCoefficients (r);
}

void DezipperControlBase::updateCoefficients (double r)
{
    double c0;

    if (r == 0.0)
        c0 = 0.0;
    else if (rampTime == 0.0)
        c0 = 1.0;
    else
    {
        // w is one over the ramp time in samples. At 48000 Hz, divisor 1 and 0.02 s that is 1/960,
        // and c0 comes out near 0.00104, so after 960 samples about 37% of the gap remains.
        const double w = 1.0 / ((r / (double) stepDivisor.value) * rampTime);
        const double c = std::cos (w);
        c0 = c - 1.0 + std::sqrt (c * c - 4.0 * c + 3.0);
    }

    Pair p;
    p.c0 = (float) c0;
    p.c1 = (float) (1.0 - c0);

    packed.exchange (std::bit_cast<std::uint64_t> (p));
}

DezipperControlBase::Pair DezipperControlBase::coefficients() const noexcept
{
    return std::bit_cast<Pair> (packed.load());
}

void DezipperControlBase::process (const float* inL, const float* inR, float* outL, float* outR, int n)
{
    const float t = audioTarget();

    if (current != t)
    {
        const auto c = coefficients();
        float g = current;
        for (int i = 0; i < n; ++i)
        {
            g = c.c1 * g + c.c0 * t;
            outL[i] = g * inL[i];
            outR[i] = g * inR[i];
        }
        current = g;
        return;
    }

    // Only a settled gain may go channel by channel; a moving one would be stepped twice and
    // differ between left and right.
    process (inL, outL, n);
    process (inR, outR, n);
}

void DezipperControlBase::process (const float* in, float* out, int n)
{
    const float t = audioTarget();

    if (current != t)
    {
        const auto c = coefficients();
        float g = current;
        for (int i = 0; i < n; ++i)
        {
            g = c.c1 * g + c.c0 * t;
            out[i] = g * in[i];
        }
        current = g;
    }
    else if (current == 1.0f)
    {
        if (in != out)
            std::memmove (out, in, sizeof (float) * (size_t) n);
    }
    else if (current == 0.0f)
        std::memset (out, 0, sizeof (float) * (size_t) n);
    else
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * current;
}
