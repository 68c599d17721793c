#pragma once

/** One vocoder band: two cascaded state-variable band-pass stages with a peak gain of 1. */
struct VocoderBand
{
    float lp1 = 0.0f, bp1 = 0.0f, lp2 = 0.0f, bp2 = 0.0f;
    float f1 = 0.0f, f2 = 0.0f;
    float q = 0.05f;

    float process (float x) noexcept
    {
        lp1 = lp1 + f1 * bp1;
        bp1 = bp1 + f1 * (q * x - lp1 - q * bp1);
        lp2 = lp2 + f2 * bp2;
        bp2 = bp2 + f2 * (q * bp1 - lp2 - q * bp2);
        return bp2;
    }
};
