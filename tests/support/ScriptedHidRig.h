#pragma once

#include "ScriptedHidSystem.h"

#include <hid/HidDevices.h>

#include <BuildSettings.h>

#include <memory>

namespace testsupport
{
/** A scripted HID system with a registry over it, for tests of the device exchanges. Devices plugged
    in enter the registry at once and are claimed (opened) for the rig's life. */
class ScriptedHidRig
{
public:
    struct Plugged
    {
        ScriptedHidDevice* device = nullptr;
        int id = 0;
    };

    ScriptedHidRig();
    ~ScriptedHidRig();

    /** Plugs, scans and claims a device; serial numbers must differ between devices of one product. */
    Plugged plug (std::uint16_t productId, std::uint32_t outputReportLength = 65, juce::String serial = "R1",
                  std::uint16_t vendorId = BuildSettings::makerVendorId);

    /** As plug, with every detail of the device given. */
    Plugged plug (const ScriptedHidDevice::Description& description);

    /** Unplugs the device and scans, so the registry no longer holds it. */
    void remove (const Plugged& plugged);

    /** The device answers every write with [report id, payload byte 0, 'A'] followed by extra. */
    static void acknowledgeAll (ScriptedHidDevice& device, Bytes extra = {});

    /** As acknowledgeAll, with byte 1 = refusal in place of 'A'. */
    static void refuseAll (ScriptedHidDevice& device, std::uint8_t refusal = 0x4E);

    HidDevices& registry() { return *hidDevices; }
    ScriptedHidSystem& system() { return hidSystem; }

private:
    ScriptedHidSystem hidSystem;
    std::unique_ptr<HidDevices> hidDevices;
    std::vector<HidDevices::DeviceHandle> claims;
};
} // namespace testsupport
