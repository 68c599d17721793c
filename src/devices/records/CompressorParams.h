#pragma once

#include "ParamsComparison.h"

#include <sync/Property_Base.h>

#include <cstdint>

/** The first-generation set, rows X (member): only the device carries it. */
#define MIXORA_COMPRESSOR_FIRST_SET_FIELDS(X) \
    X (v1ThresholdDb)                         \
    X (v1Ratio)                               \
    X (v1AttackMs)                            \
    X (v1ReleaseS)                            \
    X (v1SecondTimeS)                         \
    X (v1GainDb)                              \
    X (v1Flag)

/** The second-generation set, the console's, as rows X (member, console property, console units per
    unit of the record). */
#define MIXORA_COMPRESSOR_SECOND_SET_FIELDS(X) \
    X (v2ThresholdDb, threshold, 1.0f)         \
    X (v2Ratio, ratio, 1.0f)                   \
    X (v2AttackMs, attack, 1.0f)               \
    X (v2ReleaseMs, release, 1.0f)             \
    X (v2GainDb, gain, 1.0f)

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
        switch (generation)
        {
            case 0:
                return enabled != other.enabled || other.generation != 0;
            case 1:
                return enabled != other.enabled || other.generation != 1
                    MIXORA_COMPRESSOR_FIRST_SET_FIELDS (MIXORA_PARAMS_FIELD_DIFFERS);
            case 2:
                return enabled != other.enabled || other.generation != 2
                    MIXORA_COMPRESSOR_SECOND_SET_FIELDS (MIXORA_PARAMS_FIELD_DIFFERS);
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
