#pragma once

#include <sync/Property_Base.h>

#include <cstdint>

/** The three simple enhancer knobs (0..100) and the two processing switches of a microphone or a
    console channel. */
struct DepthSparklePunchInfo
{
    std::int32_t version = 1;
    LocalProperty<std::uint8_t> depth;    // bass enhancer
    LocalProperty<std::uint8_t> sparkle;  // exciter
    LocalProperty<std::uint8_t> punch;    // compressor and gate
    LocalProperty<bool> advancedProcessing; // blocks edited directly; knobs do not drive them
    LocalProperty<bool> bypassProcessing;   // true: the processing is bypassed
};
