/*
 * Keeps the exciter's values together and supplies the tests that decide whether an incoming block
 * replaces the stored one. differsFrom is the single place where fields are compared; the
 * operators and the property hooks only negate or forward it.
 */
#pragma once

#include "ParamsComparison.h"

#include <sync/Property_Base.h>

/** Veyla exciter settings of the on-device processing. */
struct VeylaExciterParams
{
    bool enabled = false;
    float harmonicsPercent = 0.0f; // 0..100 % (the console calls it mix)
    float tuneHz = 0.0f;
    float auxByte = 0.0f; // a raw byte value 0..255 carried with the block

    bool differsFrom (const VeylaExciterParams& o, bool nanMatches = false) const noexcept
    {
        using ParamsComparison::same;
        return enabled != o.enabled || ! same (harmonicsPercent, o.harmonicsPercent, nanMatches) || ! same (tuneHz, o.tuneHz, nanMatches)
            || ! same (auxByte, o.auxByte, nanMatches);
    }

    bool operator!= (const VeylaExciterParams& o) const noexcept { return differsFrom (o); }
    bool operator== (const VeylaExciterParams& o) const noexcept { return ! differsFrom (o); }
};

template <>
struct PropertyEquality<VeylaExciterParams>
{
    // A NaN in any float field makes this false even for identical blocks; bindingEqual accepts a
    // NaN on both sides, which lets bound properties settle.
    static bool equal (const VeylaExciterParams& a, const VeylaExciterParams& b) noexcept { return ! b.differsFrom (a); }
    static bool bindingEqual (const VeylaExciterParams& a, const VeylaExciterParams& b) noexcept { return ! b.differsFrom (a, true); }
};
