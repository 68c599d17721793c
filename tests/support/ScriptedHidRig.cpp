/*
 * Puts a HidDevices registry on top of the scripted HID system. Plugging adds the device to the
 * system, rescans and then acquires it by its id; removing unplugs and rescans, but the claim is
 * kept until the rig is destroyed.
 */
#include "ScriptedHidRig.h"

namespace testsupport
{
ScriptedHidRig::ScriptedHidRig() : hidDevices (std::make_unique<HidDevices> (hidSystem)) {}

ScriptedHidRig::~ScriptedHidRig()
{
    // The claims come from the registry, so they are released first, and the registry goes before
    // the system it was built on.
    claims.clear();
    hidDevices.reset();
}

ScriptedHidRig::Plugged ScriptedHidRig::plug (std::uint16_t productId, std::uint32_t outputReportLength,
                                              juce::String serial, std::uint16_t vendorId)
{
    ScriptedHidDevice::Description description;
    description.vendorId = vendorId;
    description.productId = productId;
    description.serialNumber = serial;
    description.outputReportLength = outputReportLength;
    return plug (description);
}

ScriptedHidRig::Plugged ScriptedHidRig::plug (const ScriptedHidDevice::Description& description)
{
    auto& device = hidSystem.plug (description);
    hidDevices->rescan();
    const auto id = makeHidDeviceId (description.vendorId, description.productId, description.serialNumber);
    claims.push_back (HidDevices::acquire (*hidDevices, id));
    return { &device, id };
}

void ScriptedHidRig::remove (const Plugged& plugged)
{
    hidSystem.unplug (*plugged.device);
    hidDevices->rescan();
}

void ScriptedHidRig::acknowledgeAll (ScriptedHidDevice& device, Bytes extra)
{
    // Replaces any handler set before. A write of 1, 0x54, 2 is answered with 1, 0x54, 0x41 and
    // then extra; a report of the id alone gets 0 as its second byte.
    device.onWrite ([&device, extra] (const Bytes& report)
    {
        Bytes reply { report[0], report.size() > 1 ? report[1] : std::uint8_t { 0 }, 0x41 };
        reply.insert (reply.end(), extra.begin(), extra.end());
        device.pushInputReport (std::move (reply));
    });
}

void ScriptedHidRig::refuseAll (ScriptedHidDevice& device, std::uint8_t refusal)
{
    device.onWrite ([&device, refusal] (const Bytes& report)
    {
        device.pushInputReport ({ report[0], report.size() > 1 ? report[1] : std::uint8_t { 0 }, refusal, 0x77, 0x77 });
    });
}
} // namespace testsupport
