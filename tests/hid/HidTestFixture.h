#pragma once

#include <hid/HidDevices.h>
#include <support/ScriptedHidSystem.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

namespace hidtest
{
using testsupport::Bytes;
using testsupport::ScriptedHidDevice;

constexpr std::uint16_t maker = BuildSettings::makerVendorId;
constexpr std::uint16_t wendro = 8;  // microphone, firmware-update mode 9
constexpr std::uint16_t console = 56;

inline ScriptedHidDevice::Description describe (std::uint16_t productId, juce::String serial = "S1",
                                                std::uint16_t vendorId = maker)
{
    ScriptedHidDevice::Description d;
    d.vendorId = vendorId;
    d.productId = productId;
    d.serialNumber = std::move (serial);
    return d;
}

/** A scripted system, a registry over it, and the registry's signals as a list of "+id" / "-id". */
class RegistryFixture : public ::testing::Test
{
protected:
    void makeRegistry()
    {
        registry = std::make_unique<HidDevices> (system);
        added = registry->deviceAdded.connect ([this] (int id) { events.push_back (plus (id)); });
        removed = registry->deviceRemoved.connect ([this] (int id) { events.push_back (minus (id)); });
    }

    // Appended rather than prefixed: "+" + std::to_string (...) trips a false overlap warning in
    // optimised builds.
    static std::string plus (int id) { return std::string ("+").append (std::to_string (id)); }
    static std::string minus (int id) { return std::string ("-").append (std::to_string (id)); }

    testsupport::ScriptedHidSystem system;
    std::vector<std::string> events;
    std::unique_ptr<HidDevices> registry;
    sigslot::scoped_connection added, removed;
};
} // namespace hidtest
