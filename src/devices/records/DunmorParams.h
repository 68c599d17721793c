#pragma once

#include "ParamsComparison.h"

#include <sync/Property_Base.h>

/** The enhancer's values that the console shows, as rows X (member, console property, console units
    per unit of the record). */
#define MIXORA_DUNMOR_CONSOLE_FIELDS(X) \
    X (drivePercent, dunmorDrive, 1.0f) \
    X (tuneHz, dunmorTune, 1.0f)

/** Every value of the enhancer: the console's and the one only the device carries. */
#define MIXORA_DUNMOR_FIELDS(X) MIXORA_DUNMOR_CONSOLE_FIELDS (X) X (auxByte)

/** Dunmor bass enhancer settings of the on-device processing. */
struct DunmorParams
{
    bool enabled = false;
    float drivePercent = 0.0f; // 0..100 %
    float tuneHz = 0.0f;
    float auxByte = 0.0f; // a raw byte value 0..255 carried with the block

    bool differsFrom (const DunmorParams& other, bool nanMatches = false) const noexcept
    {
        return enabled != other.enabled MIXORA_DUNMOR_FIELDS (MIXORA_PARAMS_FIELD_DIFFERS);
    }

    bool operator!= (const DunmorParams& o) const noexcept { return differsFrom (o); }
    bool operator== (const DunmorParams& o) const noexcept { return ! differsFrom (o); }
};

template <>
struct PropertyEquality<DunmorParams>
{
    static bool equal (const DunmorParams& a, const DunmorParams& b) noexcept { return ! b.differsFrom (a); }
    static bool bindingEqual (const DunmorParams& a, const DunmorParams& b) noexcept { return ! b.differsFrom (a, true); }
};
