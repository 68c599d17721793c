#pragma once

#include "EqBand.h"

#include <cstring>

/** The state of one band on one channel: direct form I, single precision. */
struct BiquadState
{
    explicit BiquadState (EqBand* owningBand) : band (owningBand) {}

    /** Runs the section over n samples; src and dst may be the same buffer. */
    void process (const float* src, float* dst, int n) noexcept
    {
        if (band->active == &BiquadCoefficients::identity())
        {
            passThrough (src, dst, n);
            return;
        }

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

    /** The identity section (a bypassed band): the samples pass unchanged and the history holds the
        last two of them, as the full recursion with those coefficients leaves it. */
    void passThrough (const float* src, float* dst, int n) noexcept
    {
        if (n <= 0)
            return;

        if (n == 1)
        {
            x2 = x1;
            y2 = y1;
        }
        else
        {
            x2 = y2 = src[n - 2];
        }
        x1 = y1 = src[n - 1];

        if (src != dst)
            std::memmove (dst, src, sizeof (float) * (size_t) n);
    }

    EqBand* band;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
