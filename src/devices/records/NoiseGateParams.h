#pragma once

#include "ParamsComparison.h"

#include <sync/Property_Base.h>

/** The gate's values as rows X (member, console property, console units per unit of the record): the
    console shows the hold and release in milliseconds and the range as a positive attenuation. */
#define MIXORA_NOISE_GATE_FIELDS(X)  \
    X (thresholdDb, threshold, 1.0f) \
    X (attackMs, attack, 1.0f)       \
    X (holdS, hold, 1000.0f)         \
    X (releaseS, release, 1000.0f)   \
    X (rangeDb, range, -1.0f)        \
    X (hysteresis, hysteresis, 1.0f)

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

    bool differsFrom (const NoiseGateParams& other, bool nanMatches = false) const noexcept
    {
        return enabled != other.enabled MIXORA_NOISE_GATE_FIELDS (MIXORA_PARAMS_FIELD_DIFFERS);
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
