#pragma once

#include "ParamsComparison.h"

#include <sync/Property_Base.h>

#include <cstdint>

/** Compressor settings of the on-device processing: two alternative sets, one per generation of the
    device's processing; `generation` says which one is in force, the other is carried along. */
struct CompressorParams
{
    std::int32_t generation = 0; // 0 none, 1 first-generation set, 2 second-generation set
    float v1ThresholdDb = 0.0f;
    float v1Ratio = 0.0f;
    float v1AttackMs = 0.0f;
    float v1ReleaseS = 0.0f;
    float v1SecondTimeS = 0.0f;  // a second time constant; its factory value equals the release
    float v1GainDb = 0.0f;
    bool v1Flag = false;
    float v2ThresholdDb = 0.0f;
    float v2Ratio = 0.0f;
    float v2AttackMs = 0.0f;
    float v2ReleaseMs = 0.0f;
    float v2GainDb = 0.0f;
    bool enabled = false;

    /** Whether this (new) value differs from other: this value's generation chooses the fields; the
        set not in force is never compared. */
    bool differsFrom (const CompressorParams& other, bool nanMatches = false) const noexcept
    {
        using ParamsComparison::same;

        switch (generation)
        {
            case 0:
                return enabled != other.enabled || other.generation != 0;
            case 1:
                return ! same (v1ThresholdDb, other.v1ThresholdDb, nanMatches) || ! same (v1Ratio, other.v1Ratio, nanMatches)
                    || ! same (v1AttackMs, other.v1AttackMs, nanMatches) || ! same (v1ReleaseS, other.v1ReleaseS, nanMatches)
                    || ! same (v1SecondTimeS, other.v1SecondTimeS, nanMatches) || ! same (v1GainDb, other.v1GainDb, nanMatches)
                    || v1Flag != other.v1Flag || enabled != other.enabled || other.generation != 1;
            case 2:
                return ! same (v2ThresholdDb, other.v2ThresholdDb, nanMatches) || ! same (v2Ratio, other.v2Ratio, nanMatches)
                    || ! same (v2AttackMs, other.v2AttackMs, nanMatches) || ! same (v2ReleaseMs, other.v2ReleaseMs, nanMatches)
                    || ! same (v2GainDb, other.v2GainDb, nanMatches) || enabled != other.enabled || other.generation != 2;
            default:
                return true;
        }
    }

    /** Inequality with the new value on the left. */
    bool operator!= (const CompressorParams& other) const noexcept { return differsFrom (other); }
    bool operator== (const CompressorParams& other) const noexcept { return ! differsFrom (other); }
};

template <>
struct PropertyEquality<CompressorParams>
{
    static bool equal (const CompressorParams& stored, const CompressorParams& incoming) noexcept { return ! incoming.differsFrom (stored); }
    static bool bindingEqual (const CompressorParams& stored, const CompressorParams& incoming) noexcept
    {
        return ! incoming.differsFrom (stored, true);
    }
};
