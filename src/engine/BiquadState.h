#pragma once

#include "EqBand.h"

/** The state of one band on one channel: direct form I, single precision. */
struct BiquadState
{
    explicit BiquadState (EqBand* owningBand) : band (owningBand) {}

    /** Runs the section over n samples; src and dst may be the same buffer. */
    void process (const float* src, float* dst, int n) noexcept
    {
        const BiquadCoefficients k = *band->active;
        float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;

        for (int i = 0; i < n; ++i)
        {
            const float x = src[i];
            const float y = k.b0 * x + k.b1 * sx1 + k.b2 * sx2 - k.a1 * sy1 - k.a2 * sy2;
            sx2 = sx1;
            sx1 = x;
            sy2 = sy1;
            sy1 = y;
            dst[i] = y;
        }

        x1 = sx1;
        x2 = sx2;
        y1 = sy1;
        y2 = sy2;
    }

    EqBand* band;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
