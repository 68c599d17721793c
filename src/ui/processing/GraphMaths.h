#pragma once

#include <engine/BiquadCoefficients.h>

/** What the processing graphs share: the logarithmic frequency axis from 20 Hz to 22 kHz, the biquad
    designs and magnitudes at 48 kHz that their curves are drawn from, and the rule that keeps a bad
    input drawable. */
namespace GraphMaths
{
/** 20 x 1100^(x / width): 20 Hz at the left edge, 22 kHz at the right; 20 Hz for no width. */
float frequencyAtColumn (float x, float width) noexcept;

/** width x ln (f / 20) / ln (1100), always finite: 0 for 0 Hz and, as for any frequency that is not
    a number, width below 0 Hz. */
float columnOfFrequency (float frequency, float width) noexcept;

/** The peaking (bell) filter at f0 Hz with gainDb of gain and quality q. A design that does not come
    out finite (a q of 0, say) is the identity, drawn as the flat line. */
BiquadCoefficients peakingResponse (float f0, float gainDb, float q) noexcept;

/** The second-order high-pass at f0 Hz, Q 1 / sqrt 2; the identity when not finite. */
BiquadCoefficients highPassResponse (float f0) noexcept;

/** |b0 z^2 + b1 z + b2| / |z^2 + a1 z + a2| at z = e^(j 2 pi f / 48000), in single precision
    complex numbers. */
float magnitudeAt (const BiquadCoefficients& k, float frequency) noexcept;

/** v when it is finite; otherwise the end of low..high it points to. NaN counts as high, as the
    level tables read it as their top. */
float toFinite (float v, float low, float high) noexcept;

/** A coordinate along a side of the given length, finite (NaN as the far end) and at most 16 lengths
    outside: what shows of a line to a far point stays nearly as it was, and the rasteriser never
    meets a huge number. */
float limitCoordinate (float v, float length) noexcept;
} // namespace GraphMaths
