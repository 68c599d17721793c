#pragma once

/** One second-order section of the megaphone, transposed direct form II; outputs of magnitude up to
    1e-8 snap to zero. */
struct MegaphoneFilter
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float process (float u) noexcept
    {
        float y = b0 * u + s1;
        if (y <= 1e-8f && y >= -1e-8f)
            y = 0.0f;
        s1 = b1 * u - a1 * y + s2;
        s2 = b2 * u - a2 * y;
        return y;
    }
};
