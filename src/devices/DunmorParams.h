/*
 * Holds one block of enhancer values and defines when two blocks count as equal. Both operators
 * and both property tests go through differsFrom, so a new field has to be added to the comparison
 * only there.
 */
#pragma once

#include "ParamsComparison.h"

#include <sync/Property_Base.h>

/** Dunmor bass enhancer settings of the on-device processing. */
struct DunmorParams
{
    bool enabled = false;
    float drivePercent = 0.0f; // 0..100 %
    float tuneHz = 0.0f;
    float auxByte = 0.0f; // a raw byte value 0..255 carried with the block

    bool differsFrom (const DunmorParams& o, bool nanMatches = false) const noexcept
    {
        using ParamsComparison::same;
        return enabled != o.enabled || ! same (drivePercent, o.drivePercent, nanMatches) || ! same (tuneHz, o.tuneHz, nanMatches)
            || ! same (auxByte, o.auxByte, nanMatches);
    }

    bool operator!= (const DunmorParams& o) const noexcept { return differsFrom (o); }
    bool operator== (const DunmorParams& o) const noexcept { return ! differsFrom (o); }
};

template <>
struct PropertyEquality<DunmorParams>
{
    static bool equal (const DunmorParams& a, const DunmorParams& b) noexcept { return ! b.differsFrom (a); }
    // Two NaNs in the same field match here, whereas equal() finds a block with a NaN different
    // even from its own copy.
    static bool bindingEqual (const DunmorParams& a, const DunmorParams& b) noexcept { return ! b.differsFrom (a, true); }
};
