/*
 * Carries the gate's values as one block and decides whether a new block is a change. Every
 * equality test ends in differsFrom, which compares the fields exactly, without a tolerance, so a
 * field left out there would change unnoticed.
 */
#pragma once

#include "ParamsComparison.h"

#include <sync/Property_Base.h>

/** Noise gate settings of the on-device processing. */
struct NoiseGateParams
{
    bool enabled = false;
    float thresholdDb = 0.0f;
    float attackMs = 0.0f;
    float holdS = 0.0f;
    float releaseS = 0.0f;
    float rangeDb = 0.0f;    // the attenuation, as a negative number
    float hysteresis = 0.0f; // 0..1

    // The switch is compared like the other fields, so a block that is off still differs when only
    // its threshold moves, say from -40 to -41 dB.
    bool differsFrom (const NoiseGateParams& o, bool nanMatches = false) const noexcept
    {
        using ParamsComparison::same;
        return enabled != o.enabled || ! same (thresholdDb, o.thresholdDb, nanMatches) || ! same (attackMs, o.attackMs, nanMatches)
            || ! same (holdS, o.holdS, nanMatches) || ! same (releaseS, o.releaseS, nanMatches) || ! same (rangeDb, o.rangeDb, nanMatches)
            || ! same (hysteresis, o.hysteresis, nanMatches);
    }

    bool operator!= (const NoiseGateParams& o) const noexcept { return differsFrom (o); }
    bool operator== (const NoiseGateParams& o) const noexcept { return ! differsFrom (o); }
};

template <>
struct PropertyEquality<NoiseGateParams>
{
    static bool equal (const NoiseGateParams& a, const NoiseGateParams& b) noexcept { return ! b.differsFrom (a); }
    static bool bindingEqual (const NoiseGateParams& a, const NoiseGateParams& b) noexcept { return ! b.differsFrom (a, true); }
};
