#pragma once

#include <cstdint>

/** The source identifier of a mixer channel: the device uid (device kind in the high 32 bits, HID
    device id in the low 32) and the source type (1, or a channel mask of a multi-input device). */
struct ChannelUID
{
    static constexpr std::uint64_t noDevice = 0xffffffffu;   // device id -1, kind 0

    std::uint64_t commsUID = noDevice;
    std::uint32_t type = 1;

    /** True when no device is named (device id -1, kind 0), whatever the type. */
    bool hasNoDevice() const noexcept { return commsUID == noDevice; }

    bool operator== (const ChannelUID&) const = default;
};
