#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace platform::hid
{
/** One interface node of the USB device that carries a HID interface. */
struct UsbInterfaceNode
{
    /** The node's sysfs path; stable for as long as the device stays on the same port. */
    juce::String path;
    /** bInterfaceNumber; -1 when it could not be read. */
    int interfaceNumber = -1;

    bool operator== (const UsbInterfaceNode&) const = default;
};

/** One HID interface as the operating system lists it. */
struct HidInterfaceInfo
{
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    /** Top-level usage page of the report descriptor; 0xFFFF when it could not be read. */
    std::uint16_t usagePage = 0xFFFF;
    /** Identifies the interface between scans; a re-plugged device gets a new path. */
    juce::String path;
    /** The device's serial-number string; empty when it gives none. */
    juce::String serialNumber;
    /** bcdDevice of the USB device; nullopt when it could not be read. */
    std::optional<std::uint16_t> versionNumber;
    /** Longest output report + 1 (the report-id byte); 0 when unknown or none. */
    std::uint32_t outputReportLength = 0;
    /** Longest input report + 1 for the report id byte; 0 when unknown. */
    std::uint32_t inputReportLength = 0;
    /** Whether reports carry a report-id byte on the wire. */
    bool usesReportIds = false;
    /** The USB interface that carries this HID interface; -1 / empty when not on USB. */
    UsbInterfaceNode usbInterface;
    /** Every interface node of the same USB device, in interface-number order (empty when not on
        USB). The registry picks the one other subsystems use to find the device's audio and storage. */
    std::vector<UsbInterfaceNode> usbDeviceInterfaces;

    bool operator== (const HidInterfaceInfo&) const = default;
};
} // namespace platform::hid
