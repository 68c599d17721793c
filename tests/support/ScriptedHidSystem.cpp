/*
 * Keeps the scripted devices in a list and answers enumeration and opening from it. Unplugging
 * only marks a device: it stays in the list for the system's life, so references from plug stay
 * valid while enumerate skips it. Listing and opening hold the system's lock while they take a
 * device's own.
 */
#include "ScriptedHidSystem.h"

namespace testsupport
{
ScriptedHidDevice& ScriptedHidSystem::plug (ScriptedHidDevice::Description description)
{
    std::lock_guard guard (lock);
    // The number only rises, so a path is never used twice: the first device gets
    // scripted/hidraw0, the next scripted/hidraw1.
    auto path = "scripted/hidraw" + juce::String (nextPath++);
    devices.push_back (std::make_shared<ScriptedHidDevice> (std::move (description), path));
    return *devices.back();
}

void ScriptedHidSystem::plugAsListed (const std::vector<platform::hid::HidInterfaceInfo>& interfaces)
{
    for (const auto& interface : interfaces)
    {
        ScriptedHidDevice::Description d;
        d.vendorId = interface.vendorId;
        d.productId = interface.productId;
        d.usagePage = interface.usagePage;
        d.serialNumber = interface.serialNumber;
        d.versionNumber = interface.versionNumber;
        d.usbDeviceInterfaces = interface.usbDeviceInterfaces;
        // plug takes the lock itself, so it must not be held here. Path and report lengths aren't
        // copied; the output length stays at its default of 65.
        plug (std::move (d));
    }
}

void ScriptedHidSystem::unplug (ScriptedHidDevice& device)
{
    device.unplug();
}

std::vector<platform::hid::HidInterfaceInfo> ScriptedHidSystem::enumerate()
{
    std::lock_guard guard (lock);
    ++enumerations;
    std::vector<platform::hid::HidInterfaceInfo> result;
    for (auto& device : devices)
        if (device->isListed())
            result.push_back (device->getInterfaceInfo());
    return result;
}

std::unique_ptr<platform::hid::HidConnection> ScriptedHidSystem::open (const juce::String& path)
{
    std::lock_guard guard (lock);
    for (auto& device : devices)
        if (device->getPath() == path)
            return device->open();
    return nullptr;
}

int ScriptedHidSystem::getEnumerationCount() const
{
    std::lock_guard guard (lock);
    return enumerations;
}
} // namespace testsupport
