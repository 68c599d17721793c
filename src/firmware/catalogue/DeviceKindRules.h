#pragma once

#include <cstdint>

// What the device kinds of the session's uids (the upper half of a 64-bit device uid) mean for the
// processing that the mixer session binds and for the device objects the device session makes. Pure
// functions; any thread.

/** The wired USB microphones: kinds 22 to 31. */
constexpr bool isUsbMicrophoneKind (std::int32_t kind) noexcept { return kind >= 22 && kind <= 31; }

/** Channels that bind a high-pass filter: kinds 22 to 28, 30 and 31. */
constexpr bool isHighPassFilterKind (std::int32_t kind) noexcept { return (kind >= 22 && kind <= 28) || kind == 30 || kind == 31; }

/** Channels that bind a pad switch: kinds 23 and 28. */
constexpr bool isPadKind (std::int32_t kind) noexcept { return kind == 23 || kind == 28; }

/** Channels that bind a high-frequency boost: kinds 23, 26 and 28. */
constexpr bool isHighFrequencyBoostKind (std::int32_t kind) noexcept { return kind == 23 || kind == 26 || kind == 28; }

/** The flag a new USB microphone object is made with in the given session mode: always in modes 3
    and 4; in mode 2 for kinds 25 and 30; in modes 0 and 1 for kinds 25, 30 and 31; never otherwise.
    The mode is compared unsigned, so a negative mode is no mode at all. */
constexpr bool deviceFlagForSessionMode (std::int32_t mode, std::int32_t kind) noexcept
{
    switch (static_cast<std::uint32_t> (mode))
    {
        case 0:
        case 1: return kind == 25 || kind == 30 || kind == 31;
        case 2: return kind == 25 || kind == 30;
        case 3:
        case 4: return true;
        default: return false;
    }
}
