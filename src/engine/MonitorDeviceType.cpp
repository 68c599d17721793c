#include "MonitorDeviceType.h"

#include "MonitorDevice.h"

#include <algorithm>

MonitorDeviceType::MonitorDeviceType (platform::audio::AudioSystem& s, KsDeviceSet::PcmNamer n)
    : juce::AudioIODeviceType (typeName), system (s), namer (std::move (n))
{
    if (! namer)
        namer = &KsDeviceSet::hardwarePcmName;
}

void MonitorDeviceType::scanForDevices()
{
    outputs = AudioIODevices::renderList (system);
}

juce::StringArray MonitorDeviceType::getDeviceNames (bool wantInputNames) const
{
    juce::StringArray names;
    if (! wantInputNames)
        for (const auto& e : outputs)
            names.add (e.name);
    return names;
}

int MonitorDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    return forInput || outputs.empty() ? -1 : 0;
}

int MonitorDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (device == nullptr || asInput)
        return -1;
    return getDeviceNames().indexOf (device->getName());
}

juce::AudioIODevice* MonitorDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    const auto entry = std::find_if (outputs.begin(), outputs.end(), [&] (const auto& e) { return e.name == outputDeviceName; });
    if (entry == outputs.end() || entry->key.isEmpty())
        return nullptr;

    for (const auto& e : system.listEndpoints (platform::audio::DataFlow::render))
        if (e.key == entry->key && e.name == entry->name)
            return new MonitorDevice (entry->name, typeName, namer (e), entry->channels);
    return nullptr;
}
