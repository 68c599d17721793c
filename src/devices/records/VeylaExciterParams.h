#pragma once

#include "ParamsComparison.h"

#include <sync/Property_Base.h>

/** The exciter's values that the console shows, as rows X (member, console property, console units
    per unit of the record). */
#define MIXORA_VEYLA_EXCITER_CONSOLE_FIELDS(X) \
    X (harmonicsPercent, veylaMix, 1.0f)       \
    X (tuneHz, veylaTune, 1.0f)

/** Every value of the exciter: the console's and the one only the device carries. */
#define MIXORA_VEYLA_EXCITER_FIELDS(X) MIXORA_VEYLA_EXCITER_CONSOLE_FIELDS (X) X (auxByte)

/** Veyla exciter settings of the on-device processing. */
struct VeylaExciterParams
{
    bool enabled = false;
    float harmonicsPercent = 0.0f; // 0..100 % (the console calls it mix)
    float tuneHz = 0.0f;
    float auxByte = 0.0f; // a raw byte value 0..255 carried with the block

    bool differsFrom (const VeylaExciterParams& other, bool nanMatches = false) const noexcept
    {
        return enabled != other.enabled MIXORA_VEYLA_EXCITER_FIELDS (MIXORA_PARAMS_FIELD_DIFFERS);
    }

    bool operator!= (const VeylaExciterParams& o) const noexcept { return differsFrom (o); }
    bool operator== (const VeylaExciterParams& o) const noexcept { return ! differsFrom (o); }
};

template <>
struct PropertyEquality<VeylaExciterParams>
{
    static bool equal (const VeylaExciterParams& a, const VeylaExciterParams& b) noexcept { return ! b.differsFrom (a); }
    static bool bindingEqual (const VeylaExciterParams& a, const VeylaExciterParams& b) noexcept { return ! b.differsFrom (a, true); }
};
