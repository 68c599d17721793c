#pragma once

#include "ScriptedHidDevice.h"

#include <list>

namespace testsupport
{
/** Stands in for the operating system's HID interfaces: tests plug and unplug scripted devices, and the
    registry lists and opens them as it would real ones. Listing order is plugging order. */
class ScriptedHidSystem final : public platform::hid::HidSystem
{
public:
    /** Plugs in a device; its path is new, as a re-plugged real device's is. */
    ScriptedHidDevice& plug (ScriptedHidDevice::Description description);
    /** Plugs in one scripted device for each interface another system lists (a captured sysfs tree),
        with its ids, usage page, serial number and USB interface nodes. */
    void plugAsListed (const std::vector<platform::hid::HidInterfaceInfo>& interfaces);
    /** Unplugs the device: it is no longer listed, and its connections fail. */
    void unplug (ScriptedHidDevice& device);

    std::vector<platform::hid::HidInterfaceInfo> enumerate() override;
    std::unique_ptr<platform::hid::HidConnection> open (const juce::String& path) override;

    /** Times enumerate() ran. */
    int getEnumerationCount() const;

private:
    mutable std::mutex lock;
    std::list<std::shared_ptr<ScriptedHidDevice>> devices; // devices stay alive for open connections
    int nextPath = 0, enumerations = 0;
};
} // namespace testsupport
