#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <list>

/** One USB identity that the program deals with over HID. */
struct SupportedUsbDevice
{
    /** updateModeProductId of a device without a separate firmware-update mode. */
    static constexpr std::uint16_t noUpdateMode = 0xFFFF;

    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;              // in normal operation
    std::uint16_t updateModeProductId = noUpdateMode;
    juce::String name;                        // display name

    bool operator== (const SupportedUsbDevice&) const = default;
};

/** Every device the program was built to know, in table order. Never changed. */
extern const std::list<SupportedUsbDevice> builtInUsbDevices;

/** The working list the rest of the program reads: all built-in rows until start-up cuts it down to
    the device catalogue's products (mergeSupportedDevices). Read-only afterwards. */
extern std::list<SupportedUsbDevice> supportedUsbDevices;

/** The first working row whose vendor matches and whose product id or update-mode id is productId. */
const SupportedUsbDevice* findSupportedUsbDevice (std::uint16_t vendorId, std::uint16_t productId);

bool isKnownUsbDevice (std::uint16_t vendorId, std::uint16_t productId);

/** The display name of the first matching row, or an empty string. */
juce::String getUsbDeviceName (std::uint16_t vendorId, std::uint16_t productId);

/** True when productId is a row's firmware-update-mode id under this vendor. */
bool isUsbDeviceInUpdateMode (std::uint16_t vendorId, std::uint16_t productId);

/** The update-mode id of the first row with this normal product id; noUpdateMode when there is none. */
std::uint16_t getUpdateModeProductId (std::uint16_t vendorId, std::uint16_t productId);
