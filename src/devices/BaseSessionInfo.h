#pragma once

#include <cstdint>

/** What the device session says about each of its devices: the device uid. */
struct BaseSessionInfo
{
    /** A device of the session: its HID device id and its device kind, also read as one 64-bit uid
        with the kind in the upper half. The invalid uid (device id -1, kind 0) names no device. */
    struct UID
    {
        std::int32_t deviceId = -1;
        std::int32_t kind = 0;

        /** The 64-bit form: kind in the upper 32 bits, device id in the lower. */
        std::uint64_t asUint64() const noexcept
        {
            return (static_cast<std::uint64_t> (static_cast<std::uint32_t> (kind)) << 32)
                   | static_cast<std::uint32_t> (deviceId);
        }

        bool isValid() const noexcept { return ! (deviceId == -1 && kind == 0); }

        /** The uid that names no device. */
        static UID invalid() noexcept { return {}; }

        bool operator== (const UID&) const = default;
    };
};

/** The session's order of uids: by kind, then by device id, both signed. */
inline bool uidLess (const BaseSessionInfo::UID& a, const BaseSessionInfo::UID& b) noexcept
{
    return a.kind != b.kind ? a.kind < b.kind : a.deviceId < b.deviceId;
}
