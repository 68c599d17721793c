#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** One present HID device as the registry knows it; handed out by value. */
struct HidDeviceInfo
{
    /** Version bytes of a device whose version has not been read. */
    static constexpr std::array<std::uint8_t, 3> unknownVersion { 0xFF, 0xFF, 0xFF };

    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    /** Top-level usage page; 0xFFFF when it could not be read. */
    std::uint16_t usagePage = 0xFFFF;
    /** Identity of the interface between scans. */
    juce::String path;
    /** Name of the matching supported-device row; empty when none matches. */
    juce::String productName;
    juce::String serialNumber;
    /** Major, minor, patch. */
    std::array<std::uint8_t, 3> firmwareVersion = unknownVersion;
    /** The USB interface node that carries this HID interface, by which other subsystems find the
        device's audio card and storage volume; empty when it could not be found. */
    juce::String usbInterfaceId;

    bool operator== (const HidDeviceInfo&) const = default;
};
