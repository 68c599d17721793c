#pragma once

#include <cmath>

namespace ParamsComparison
{
/** Two floats of a processing record are the same only when both are numbers and equal; with
    nanMatches (the two-way binding's own test) two NaNs also count as the same, so a NaN field cannot
    bounce between bound values without end. */
inline bool same (float a, float b, bool nanMatches) noexcept
{
    return a == b || (nanMatches && std::isnan (a) && std::isnan (b));
}
} // namespace ParamsComparison
