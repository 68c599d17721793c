/*
 * Translates product ids into the session's device kinds and sorts those kinds into the sets its
 * rules test. forProductId() supplies the kind half of the uid that makeDeviceUid() builds, and
 * the predicates are later given that number back. Nothing here keeps state, so calls may come in
 * any order. The predicates list plain numbers, so a new kind has to be entered by hand in each
 * set it belongs to.
 */
#include "DeviceKinds.h"

namespace DeviceKind
{
std::int32_t forProductId (std::uint16_t productId) noexcept
{
    // Several products may share one kind: 31, 42 and 46 all give 3. Kinds 2, 20 and 21 have no
    // product here, because the session assigns them itself.
    switch (productId)
    {
        case 56: case 85: return console;
        case 31: case 42: case 46: return 3;
        case 30: case 41: case 45: return 4;
        case 70: return 5;
        case 68: return 6;
        case 90: case 91: case 122: case 123: return 7;
        case 88: return 8;
        case 86: return 9;
        case 95: return 10;
        case 97: return 11;
        case 99: return 12;
        case 106: return 13;
        case 105: return 14;
        case 125: return 15;
        case 129: return 16;
        case 112: return 17;
        case 110: return 18;
        case 61: return 19;
        case 35: return twoInputDevice;
        case 28: case 29: return 23;
        case 51: case 52: return 24;
        case 53: case 54: return 25;
        case 58: case 59: return 26;
        case 62: case 63: return 27;
        case 26: case 27: return 28;
        case 21: case 22: return 29;
        case 74: case 75: return 30;
        case 76: case 77: case 84: return 31;
        default: return none;
    }
}

bool isReceiver (std::int32_t kind) noexcept
{
    switch (kind)
    {
        case 3: case 5: case 8: case 11: case 13: case 15: case 16: case 17: return true;
        default: return false;
    }
}

bool isDirectlyConnectedTransmitter (std::int32_t kind) noexcept
{
    switch (kind)
    {
        case 4: case 6: case 9: case 10: case 12: case 14: case 18: case 19: return true;
        default: return false;
    }
}

bool isTransmitterChannel (std::int32_t kind) noexcept
{
    return kind == firstChannel || kind == secondChannel;
}

bool isReleasedFirstAtShutdown (std::int32_t kind) noexcept
{
    switch (kind)
    {
        case 4: case 9: case 10: case 12: case 19: return true;
        default: return false;
    }
}
} // namespace DeviceKind

BaseSessionInfo::UID makeDeviceUid (std::uint16_t productId, std::int32_t deviceId) noexcept
{
    return { deviceId, DeviceKind::forProductId (productId) };
}
