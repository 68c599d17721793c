#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

/** A breakpoint table that turns a value on a non-linear scale (a level in dB) into a position by
    straight-line interpolation. Segments are closed on the left and open on the right; the first
    segment in table order that contains the value wins, so tables whose x values do not ascend still
    give a defined answer. */
class PiecewiseLinearMap
{
public:
    struct Point
    {
        float x;
        float y;
    };

    PiecewiseLinearMap() = default;
    PiecewiseLinearMap (std::initializer_list<Point> pointsToUse) : points (pointsToUse) {}
    explicit PiecewiseLinearMap (std::vector<Point> pointsToUse) : points (std::move (pointsToUse)) {}

    /** 0 below the first x, the interpolated y of the first segment holding x, else 1 (also at or past
        the last x, for NaN, and for an empty table). Allocation-free. */
    float map (float x) const noexcept;

    const std::vector<Point>& getPoints() const noexcept { return points; }

private:
    std::vector<Point> points;
};

/** The inverse lookup: the x of the first segment with y_i <= y < y_i+1, interpolated, or the last
    point's x when no segment holds y (0 for an empty table). */
float interpolatePiecewiseLinear (const PiecewiseLinearMap& scale, float y) noexcept;
