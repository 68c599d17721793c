#pragma once

#include <devices/BaseSessionInfo.h>

#include <cstdint>

/** The source of a mixer channel: the device uid and the device inputs that feed the channel (one bit
    each; 1 is the first input). The empty source names no device and the first input. */
struct ChannelUID
{
    BaseSessionInfo::UID uid;
    std::uint32_t inputChannelBitmap = 1;

    /** True when no device is named (device id -1, kind 0), whatever the inputs. */
    bool hasNoDevice() const noexcept { return ! uid.isValid(); }

    /** One of the four fixed sources: device id 0 to 3, kind 0, the first input. */
    bool isFixedInputUID() const noexcept
    {
        return uid.deviceId >= 0 && uid.deviceId <= 3 && uid.kind == 0 && inputChannelBitmap == 1;
    }

    bool operator== (const ChannelUID&) const = default;

    /** By device id, then kind (both signed), then inputs (unsigned): the order of the session file's
        device cache. */
    bool operator< (const ChannelUID& other) const noexcept
    {
        if (uid.deviceId != other.uid.deviceId)
            return uid.deviceId < other.uid.deviceId;
        if (uid.kind != other.uid.kind)
            return uid.kind < other.uid.kind;
        return inputChannelBitmap < other.inputChannelBitmap;
    }
};
