#pragma once

#include "WirelessUnitScript.h"

#include <thread>

namespace wirelesstest
{
using testsupport::ScriptedHidRig;
using Packets = std::vector<Bytes>;

/** A scripted unit of one product with a model object of type Model on it; the object is made by
    the test (its constructor arguments differ) and pointed at the unit by attach. */
template <typename Model>
struct KitRig
{
    explicit KitRig (std::uint16_t productId, std::uint16_t version = 0x0300, std::uint32_t outputReportLength = 65)
    {
        ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = productId;
        d.serialNumber = "unit";
        d.versionNumber = version;
        d.outputReportLength = outputReportLength;
        unit = rig.plug (d);
        script = std::make_unique<WirelessUnitScript> (*unit.device);
    }

    template <typename... Args>
    Model& attach (Args&&... args)
    {
        object = std::make_unique<Model> (rig.registry(), std::forward<Args> (args)...);
        object->targetDeviceId = unit.id;
        return *object;
    }

    Packets packets (std::size_t length = 3) const { return packetsOf (*unit.device, length); }
    Packets with (std::set<std::uint8_t> commands) const { return packetsWithCommand (*unit.device, commands); }
    void clearLog() { unit.device->clearLog(); }

    ScriptedHidRig rig;
    ScriptedHidRig::Plugged unit;
    std::unique_ptr<WirelessUnitScript> script;
    std::unique_ptr<Model> object;
};

/** Status records and names of two complete transmitters of the product on the receiver's channels. */
template <typename Model>
inline void scriptTransmitters (KitRig<Model>& r, int product)
{
    for (std::uint8_t channel : { 0, 1 })
    {
        r.script->setGet (static_cast<std::uint8_t> (11 + channel),
                          statusRecord ({ "serial=" + juce::String (500 + channel), "word=0x100", "product=" + juce::String (product) }));
        r.script->setGet (static_cast<std::uint8_t> (15 + channel), nameField ("Tx"));
    }
}

/** Polls now and then for a while (past the failure window of the attach), the updates applied. */
template <typename Object>
inline void pollFor (Object& object, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (std::chrono::steady_clock::now() < until)
    {
        object.poll (false);
        drainMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}
} // namespace wirelesstest

