#pragma once

#include <sync/Property_Base.h>

#include <cstdint>

/** The three simple enhancer knobs (0..100) and the two processing switches of a microphone or a
    console channel. */
struct DepthSparklePunchInfo
{
    std::int32_t version = 1;
    Property_Base<sigslot::detail::null_mutex, std::uint8_t> depth;    // bass enhancer
    Property_Base<sigslot::detail::null_mutex, std::uint8_t> sparkle;  // exciter
    Property_Base<sigslot::detail::null_mutex, std::uint8_t> punch;    // compressor and gate
    Property_Base<sigslot::detail::null_mutex, bool> advancedProcessing; // blocks edited directly; knobs do not drive them
    Property_Base<sigslot::detail::null_mutex, bool> bypassProcessing;   // true: the processing is bypassed
};
