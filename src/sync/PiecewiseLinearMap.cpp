/*
 * Looks values up in a breakpoint table by walking its segments in order, from x to y or back from
 * y to x.
 */
#include "PiecewiseLinearMap.h"

float PiecewiseLinearMap::map (float x) const noexcept
{
    if (points.empty())
        return 1.0f;

    if (points.front().x > x)
        return 0.0f;

    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& p0 = points[i];
        const auto& p1 = points[i + 1];

        // The test also guarantees a divisor above 0. Between (-60, 0) and (-20, 0.5), x = -40
        // gives 0.5 * 20 / 40 = 0.25.
        if (x >= p0.x && p1.x > x)
            return (p1.y - p0.y) * (x - p0.x) / (p1.x - p0.x) + p0.y;
    }

    return 1.0f;
}

float interpolatePiecewiseLinear (const PiecewiseLinearMap& scale, float y) noexcept
{
    const auto& points = scale.getPoints();

    if (points.empty())
        return 0.0f;

    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& p0 = points[i];
        const auto& p1 = points[i + 1];

        if (p0.y <= y && y < p1.y)
            return p0.x + (p1.x - p0.x) * (y - p0.y) / (p1.y - p0.y);
    }

    return points.back().x;
}
