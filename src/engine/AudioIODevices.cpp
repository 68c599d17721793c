#include "AudioIODevices.h"

#include <firmware/catalogue/DeviceCatalogue.h>

namespace
{
using platform::audio::DataFlow;

// The virtual driver's endpoints carry the program's earlier and current product names.
bool namesThisProgram (const juce::String& name, bool currentNameIgnoringCase)
{
    if (name.contains ("Mixora"))
        return true;
    return currentNameIgnoringCase ? name.containsIgnoreCase ("Talmir Cohera") : name.contains ("Talmir Cohera");
}

std::vector<AudioEndpointEntry> listOf (platform::audio::AudioSystem& system, DataFlow flow)
{
    const bool render = flow == DataFlow::render;
    std::vector<AudioEndpointEntry> entries;
    for (const auto& endpoint : system.listEndpoints (flow))
    {
        const bool channelsFit = render ? endpoint.channels >= 2 : (endpoint.channels == 1 || endpoint.channels == 2);
        if (! channelsFit || endpoint.name.isEmpty() || namesThisProgram (endpoint.name, render) || isKnownDeviceName (endpoint.name))
            continue;
        entries.push_back ({ endpoint.name, endpoint.key, endpoint.channels });
    }
    return entries;
}
} // namespace

AudioIODevices::AudioIODevices (platform::audio::AudioSystem& system) : audio (system)
{
    self = this;
    replaceLists (captureList (audio), renderList (audio));
}

AudioIODevices::~AudioIODevices()
{
    stopTimer();
    masterReference.clear();
}

std::vector<AudioEndpointEntry> AudioIODevices::captureList (platform::audio::AudioSystem& system)
{
    return listOf (system, DataFlow::capture);
}

std::vector<AudioEndpointEntry> AudioIODevices::renderList (platform::audio::AudioSystem& system)
{
    return listOf (system, DataFlow::render);
}

void AudioIODevices::hiResTimerCallback()
{
    auto inputs = captureList (audio);
    auto outputs = renderList (audio);
    juce::MessageManager::callAsync ([target = self, inputs = std::move (inputs), outputs = std::move (outputs)]() mutable {
        if (auto* devices = target.get())
            devices->replaceLists (std::move (inputs), std::move (outputs));
    });
}

void AudioIODevices::replaceLists (std::vector<AudioEndpointEntry> inputs, std::vector<AudioEndpointEntry> outputs)
{
    const bool inputsDiffer = inputs != inputDevices;
    const bool outputsDiffer = outputs != outputDevices;
    inputDevices = std::move (inputs);
    outputDevices = std::move (outputs);
    inputDeviceCount.set (static_cast<int> (inputDevices.size()));
    outputDeviceCount.set (static_cast<int> (outputDevices.size()));

    // Both lists are in place before either is announced: a slot may read the other one.
    if (inputsDiffer)
        inputDevicesChanged();
    if (outputsDiffer)
        devicesChanged (static_cast<int> (outputDevices.size()));
}
