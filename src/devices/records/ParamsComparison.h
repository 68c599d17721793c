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

/** A switch of a record's field list. */
inline bool same (bool a, bool b, bool) noexcept { return a == b; }
} // namespace ParamsComparison

/** Applied to a record's field list inside a `differsFrom (other, nanMatches)`: `|| ` the field
    differs. Each record lists its fields once, as rows X (member[, console property, factor]); its
    comparison, its factory settings and the console bridge all walk that one list. */
#define MIXORA_PARAMS_FIELD_DIFFERS(member, ...) || ! ParamsComparison::same (member, other.member, nanMatches)
