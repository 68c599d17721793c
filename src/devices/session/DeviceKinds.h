#pragma once

#include <devices/BaseSessionInfo.h>

#include <cstdint>

/** The device kinds of the session's uids and the sets of kinds its rules test. Kind numbers are kept
    in the session file and the device cache inside stored uids: they never change. */
namespace DeviceKind
{
constexpr std::int32_t none = 0;                 // a product without a device class
constexpr std::int32_t console = 1;              // the streaming console
constexpr std::int32_t consoleDrive = 2;         // a drive that carries the console family's folder
constexpr std::int32_t firstChannel = 20;        // transmitter channel 0 of a receiver
constexpr std::int32_t secondChannel = 21;       // transmitter channel 1 of a receiver
constexpr std::int32_t twoInputDevice = 22;

/** The kind of a product; kind 0 for every product id the session has no class for. */
std::int32_t forProductId (std::uint16_t productId) noexcept;

/** The receivers, whose records own a receiver object with its transmitter objects. */
bool isReceiver (std::int32_t kind) noexcept;
/** The transmitters connected over USB themselves (the mass-storage switch applies to them). */
bool isDirectlyConnectedTransmitter (std::int32_t kind) noexcept;
/** Kinds 20 and 21: records of a receiver's transmitter channels, without a device object of their own. */
bool isTransmitterChannel (std::int32_t kind) noexcept;
/** The transmitters whose device objects the session deletes first at shutdown. */
bool isReleasedFirstAtShutdown (std::int32_t kind) noexcept;
} // namespace DeviceKind

/** The uid of a device: {deviceId, the kind of productId}. */
BaseSessionInfo::UID makeDeviceUid (std::uint16_t productId, std::int32_t deviceId) noexcept;
