/*
 * Designs second-order low-pass and high-pass sections that share their denominator terms and
 * differ only in the numerator.
 */
#include "BiquadCoefficients.h"

#include <cmath>

const BiquadCoefficients& BiquadCoefficients::identity() noexcept
{
    // One shared object, because BiquadState::process recognises a bypassed band by this address
    // and not by the values.
    static const BiquadCoefficients record;
    return record;
}

namespace
{
struct Common
{
    float a0, a1, a2, c;
};

Common common (float rate, float f0, float q) noexcept
{
    const float pi = std::acos (-1.0f);
    const float w = 2.0f * pi * f0 / rate;
    const float alpha = std::sin (w) / (2.0f * q);
    const float a0 = 1.0f + alpha;
    const float c = std::cos (w);
    // a1 and a2 are already divided by a0 but c is not, so each design divides its own numerator.
    return { a0, -2.0f * c / a0, (1.0f - alpha) / a0, c };
}
} // namespace

void designLowPass (float rate, float f0, float q, BiquadCoefficients& out) noexcept
{
    const auto k = common (rate, f0, q);
    out.a1 = k.a1;
    out.a2 = k.a2;
    out.b1 = (1.0f - k.c) / k.a0;
    out.b0 = (1.0f - k.c) / 2.0f / k.a0;
    out.b2 = out.b0;
}

void designHighPass (float rate, float f0, float q, BiquadCoefficients& out) noexcept
{
    const auto k = common (rate, f0, q);
    out.a1 = k.a1;
    out.a2 = k.a2;
    out.b1 = -(1.0f + k.c) / k.a0;
    out.b0 = (1.0f + k.c) / 2.0f / k.a0;
    out.b2 = out.b0;
}
