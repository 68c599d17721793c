#pragma once

#include <array>
#include <cstddef>

/** The vocoder's band-pass filters, one bank of them: each band is two cascaded state-variable
    band-pass stages with a peak gain of 1. The bands' fields are laid out band by band in arrays so
    that one sample through every band runs as vector arithmetic. */
template <std::size_t numBands>
struct VocoderBank
{
    std::array<float, numBands> lp1 {}, bp1 {}, lp2 {}, bp2 {};
    std::array<float, numBands> f1 {}, f2 {};
    float q = 0.05f;

    /** One sample x into every band; out[k] receives band k's output. */
    void process (float x, float* out) noexcept
    {
        for (std::size_t k = 0; k < numBands; ++k)
            out[k] = step (k, x);
    }

    /** in[k] into band k for every band; out[k] receives band k's output (out may be in). */
    void process (const float* in, float* out) noexcept
    {
        for (std::size_t k = 0; k < numBands; ++k)
            out[k] = step (k, in[k]);
    }

private:
    float step (std::size_t i, float x) noexcept
    {
        lp1[i] = lp1[i] + f1[i] * bp1[i];
        bp1[i] = bp1[i] + f1[i] * (q * x - lp1[i] - q * bp1[i]);
        lp2[i] = lp2[i] + f2[i] * bp2[i];
        bp2[i] = bp2[i] + f2[i] * (q * bp1[i] - lp2[i] - q * bp2[i]);
        return bp2[i];
    }
};
