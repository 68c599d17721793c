/*
 * Turns filter settings into numbers a graph can draw: a design function yields biquad
 * coefficients, magnitudeAt evaluates them at a frequency, and two inverse functions convert
 * between frequencies and columns. The designs are divided by a0, because magnitudeAt takes the
 * leading denominator coefficient as 1.
 */
#include "GraphMaths.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace GraphMaths
{
namespace
{
constexpr float sampleRate = 48000.0f;
constexpr float lowestFrequency = 20.0f;
constexpr float axisRatio = 1100.0f;   // 22 kHz over 20 Hz

float pi() noexcept
{
    return std::acos (-1.0f);
}

bool isFinite (const BiquadCoefficients& k) noexcept
{
    return std::isfinite (k.b0) && std::isfinite (k.b1) && std::isfinite (k.b2) && std::isfinite (k.a1) && std::isfinite (k.a2);
}

BiquadCoefficients finiteOrIdentity (const BiquadCoefficients& k) noexcept
{
    return isFinite (k) ? k : BiquadCoefficients::identity();
}
} // namespace

float frequencyAtColumn (float x, float width) noexcept
{
    // Written as a negation so that a NaN width is caught too. Halfway across, the result below is
    // 20 x sqrt (1100), about 663 Hz.
    if (! (width > 0.0f))
        return lowestFrequency;

    return lowestFrequency * std::pow (axisRatio, x / width);
}

float columnOfFrequency (float frequency, float width) noexcept
{
    // A finite column is not clamped to the width: 10 Hz at width 100 gives about -9.9.
    return toFinite (width * std::log (frequency / lowestFrequency) / std::log (axisRatio), 0.0f, width);
}

BiquadCoefficients peakingResponse (float f0, float gainDb, float q) noexcept
{
    // Dividing by 40 splits the gain between numerator and denominator. At f0 their ratio is a
    // squared, so 12 dB gives 1.995 x 1.995, about 3.98.
    const auto a = std::pow (10.0f, gainDb / 40.0f);
    const auto w0 = 2.0f * pi() * f0 / sampleRate;
    const auto alpha = std::sin (w0) / (2.0f * q);
    const auto a0 = 1.0f + alpha / a;
    const auto c = std::cos (w0);

    BiquadCoefficients k;
    k.b0 = (1.0f + alpha * a) / a0;
    k.b1 = -2.0f * c / a0;
    k.b2 = (1.0f - alpha * a) / a0;
    k.a1 = -2.0f * c / a0;
    k.a2 = (1.0f - alpha / a) / a0;
    return finiteOrIdentity (k);
}

BiquadCoefficients highPassResponse (float f0) noexcept
{
    const auto w0 = 2.0f * pi() * f0 / sampleRate;
    const auto alpha = std::sin (w0) / 1.4142f;
    const auto a0 = 1.0f + alpha;
    const auto c = std::cos (w0);

    BiquadCoefficients k;
    k.b0 = (1.0f + c) / 2.0f / a0;
    // Makes b0 + b1 + b2 come to 0, so that the response vanishes at 0 Hz.
    k.b1 = -(1.0f + c) / a0;
    k.b2 = k.b0;
    k.a1 = -2.0f * c / a0;
    k.a2 = (1.0f - alpha) / a0;
    return finiteOrIdentity (k);
}

float magnitudeAt (const BiquadCoefficients& k, float frequency) noexcept
{
    // On the unit circle |b0 z^2 + b1 z + b2| = |b0 z + b1 + b2 / z|, whose real part holds cos w.
    // Written with 1 - cos w = 2 sin^2 (w / 2) it keeps its precision at low frequencies, where the
    // terms of a high-pass cancel almost completely.
    const auto w = 2.0f * pi() * frequency / sampleRate;
    const auto halfSine = std::sin (w / 2.0f);
    const auto oneMinusCosine = 2.0f * halfSine * halfSine;
    const auto sine = std::sin (w);

    const std::complex<float> numerator ((k.b0 + k.b1 + k.b2) - (k.b0 + k.b2) * oneMinusCosine, (k.b0 - k.b2) * sine);
    const std::complex<float> denominator ((1.0f + k.a1 + k.a2) - (1.0f + k.a2) * oneMinusCosine, (1.0f - k.a2) * sine);
    return std::abs (numerator) / std::abs (denominator);
}

float toFinite (float v, float low, float high) noexcept
{
    if (std::isnan (v))
        return high;

    if (std::isinf (v))
        return v < 0.0f ? low : high;

    return v;
}

float limitCoordinate (float v, float length) noexcept
{
    // For a length of 100 the limits are -1600 and 1700. The minimum of 1 keeps a span around a
    // side of no length, and toFinite runs first because clamp would let a NaN through.
    const auto reach = 16.0f * std::max (length, 1.0f);
    return std::clamp (toFinite (v, -reach, length + reach), -reach, length + reach);
}
} // namespace GraphMaths
