/*
 * Limits peaks with one gain shared by the channels, which keeps their balance. Setters turn the
 * normalised controls and the sample rate into coefficients; process() copies these once per
 * block, measures the incoming peak in decibels and applies the gain to audio delayed by lookAhead
 * samples.
 */
#include "Limiter.h"

#include <cmath>

void LimiterAttack::recompute() noexcept
{
    // The time is 0.1 ms at norm 0, 1 ms at 0.5 and 10 ms at 1. At 48000 Hz, 0.5 gives 48 samples
    // and a coefficient of 8 / 48, about 0.17.
    const double samples = 0.0001 * std::pow (10.0, std::log10 (100.0) * norm) * sampleRate;
    // A rate of 0 gives an infinite coefficient, limited to an instant attack like any short one.
    coefficient = samples > 0.0 ? (float) std::min (1.0, 8.0 / samples) : 1.0f;
}

void LimiterRelease::recompute() noexcept
{
    // From 50 ms at norm 0 to 2 s at 1; coefficientB spreads a fall of 7 dB over that time.
    const auto samples = (float) (0.05 * std::pow (10.0, std::log10 (40.0) * norm) * sampleRate);
    coefficientA = 0.5f;
    coefficientB = 7.0f / samples;
}

Limiter::Limiter()
{
    params.changed.connect ([this] (const Params& p) { setParams (p); });
    sampleRate.changed.connect ([this] (double r) { setSampleRate (r); });
    numChannels.changed.connect ([this] (juce::uint64 n) { setNumChannels (n); });

    setParams (params.get());
    attack.sampleRate = sampleRate.get();
    attack.recompute();
    release.sampleRate = sampleRate.get();
    setNumChannels (numChannels.get());
}

void Limiter::setParams (const Params& p)
{
    attack.norm = p.attack;
    attack.recompute();
    release.norm = p.release;
    release.recompute();
    drive.norm = p.drive;
    drive.dB = p.drive * 24.0f - 12.0f;
    ceiling.norm = p.ceiling;
    ceiling.dB = p.ceiling * 20.0f - 20.0f;
}

void Limiter::setSampleRate (double rate)
{
    attack.sampleRate = rate;
    attack.recompute();
    release.sampleRate = rate;   // the release follows at the next setParams
}

void Limiter::setNumChannels (juce::uint64 n)
{
    rings.assign ((size_t) std::min<juce::uint64> (n, 64), std::array<float, 64> {});
}

void Limiter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (buffer.getNumChannels(), (int) rings.size());
    const int n = buffer.getNumSamples();
    float* const* data = buffer.getArrayOfWritePointers();

    const float attackCoefficient = attack.coefficient;
    const float releaseA = release.coefficientA, releaseB = release.coefficientB;
    const float driveDb = drive.dB, ceilingDb = ceiling.dB;

    for (int i = 0; i < n; ++i)
    {
        float peak = 0.0f;

        for (int c = 0; c < channels; ++c)
        {
            const float x = data[c][i];
            rings[(size_t) c][writeIndex] = x;
            peak = std::max (peak, std::abs (x));
        }

        const float level = peak < 1.0e-5f ? -100.0f : 20.0f * std::log10 (peak);
        // Limiting starts at -1 dB less the drive: with 6 dB of drive, a peak at -3 dB overshoots
        // by 4 dB.
        const float overshoot = std::max (0.0f, level + driveDb + 1.0f);

        // A slow average of the overshoot, falling at half the speed it rises; it keeps the
        // release from letting go fully after sustained loud passages.
        if (overshoot >= floor)
            floor = overshoot * 0.0001f + floor * 0.9999f;
        else
            floor = overshoot * 0.00005f + floor * 0.99995f;

        if (overshoot >= envelope)
        {
            envelope = (1.0f - attackCoefficient) * envelope + attackCoefficient * overshoot;
            hold = envelope;
        }
        else
        {
            // hold drops by a fixed step per sample but not below floor, while the envelope closes
            // on it by the fraction releaseA.
            const float newHold = hold - releaseB;
            envelope = (1.0f - releaseA) * envelope + releaseA * hold;
            hold = floor > newHold ? floor : newHold;
        }

        const float gain = std::pow (10.0f, (ceilingDb - envelope) * 0.05f);
        // The mask wraps a negative difference into the ring: -5 becomes 59.
        const auto readIndex = (size_t) ((writeIndex - lookAhead) & 63);

        for (int c = 0; c < channels; ++c)
            data[c][i] = gain * rings[(size_t) c][readIndex];

        writeIndex = (juce::uint8) ((writeIndex + 1) & 63);
    }
}
