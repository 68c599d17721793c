/*
 * Turns a card key into a streaming device and runs the devices as one group. A caller first reads
 * the endpoint lists, since creation searches only those cached copies, then builds unstarted
 * devices and hands them over in a batch that is taken whole or refused whole. Each PCM comes from
 * the sound server when it holds the card and straight from ALSA otherwise. The lock covers the
 * device list alone, not the endpoint lists or the sets of logged keys.
 */
#include "KsDeviceSet.h"

#include "KsCaptureDevice.h"
#include "KsRenderDevice.h"

#include <algorithm>

KsDeviceSet::KsDeviceSet (platform::audio::AudioSystem& s, KsDeviceCallback render, KsDeviceCallback capture, PcmNamer n,
                          std::shared_ptr<platform::audio::PipeWireCards> cards)
    : system (s), renderCallback (render), captureCallback (capture), namer (std::move (n)), serverCards (std::move (cards))
{
    if (! namer)
        namer = &KsDeviceSet::hardwarePcmName;
    devices.reserve (maxDevices);
}

std::string KsDeviceSet::hardwarePcmName (const platform::audio::AudioEndpointInfo& e)
{
    return "hw:" + std::to_string (e.card) + "," + std::to_string (e.device);
}

KsDeviceSet::~KsDeviceSet()
{
    removeAll();
}

bool KsDeviceSet::enumerateFilters()
{
    captureEndpoints = system.listEndpoints (platform::audio::DataFlow::capture);
    renderEndpoints = system.listEndpoints (platform::audio::DataFlow::render);
    return true;
}

bool KsDeviceSet::enumerateFiltersIfEmpty()
{
    // While devices are held the lists stay as they were. size() takes and releases the lock
    // itself, so the read below runs unlocked.
    if (size() > 0)
        return false;
    return enumerateFilters();
}

std::unique_ptr<KsDevice> KsDeviceSet::createRenderDevice (const juce::String& key, unsigned rate, unsigned channels, unsigned frames, void* context)
{
    return create (platform::audio::DataFlow::render, key, rate, channels, frames, context);
}

std::unique_ptr<KsDevice> KsDeviceSet::createCaptureDevice (const juce::String& key, unsigned rate, unsigned channels, unsigned frames, void* context)
{
    return create (platform::audio::DataFlow::capture, key, rate, channels, frames, context);
}

std::unique_ptr<KsDevice> KsDeviceSet::create (platform::audio::DataFlow flow, const juce::String& key, unsigned rate, unsigned channels, unsigned frames, void* context)
{
    // An empty key is no card: it must not pick whichever card comes first.
    if (key.isEmpty())
        return nullptr;

    const auto& endpoints = flow == platform::audio::DataFlow::render ? renderEndpoints : captureEndpoints;
    const auto found = std::find_if (endpoints.begin(), endpoints.end(), [&] (const auto& e) { return e.key == key; });
    if (found == endpoints.end())
        return nullptr;

    // The server's cards go through the server: their PCMs are its own while it runs.
    std::string error;
    std::unique_ptr<platform::audio::PcmStream> pcm;
    bool onServer = false;
    if (serverCards != nullptr)
    {
        auto opened = serverCards->open (*found, rate, channels, frames);
        onServer = opened.held;
        pcm = std::move (opened.stream);
        error = std::move (opened.error);
    }
    // Ownership, not success, decides the path: a card held by the server whose stream failed to
    // open is not tried directly, and drops to the failure branch with the server's error.
    if (! onServer)
        pcm = platform::audio::AlsaPcm::open (namer (*found), flow, rate, channels, frames, error);
    else if (pcm != nullptr && keysOnServer.insert (key).second)
        juce::Logger::writeToLog ("Sound card " + found->name + " (" + key + ") through the sound server");

    if (pcm == nullptr)
    {
        // insert reports true only for a new key; playback and capture share the set, so they
        // share the one line.
        if (keysReported.insert (key).second)
            juce::Logger::writeToLog ("Sound card " + found->name + " (" + key + ") cannot be opened: " + juce::String (error));
        return nullptr;
    }

    std::unique_ptr<KsDevice> device;
    if (flow == platform::audio::DataFlow::render)
        device = std::make_unique<KsRenderDevice> (std::move (pcm), renderCallback, context);
    else
        device = std::make_unique<KsCaptureDevice> (std::move (pcm), captureCallback, context);
    device->setName (found->name);
    return device;
}

bool KsDeviceSet::addAndStart (std::vector<std::unique_ptr<KsDevice>> batch)
{
    std::lock_guard guard (lock);
    // Reads devices.size() rather than size(), which would lock the non-recursive mutex a second
    // time. With 30 held, a batch of 3 makes 33 and is refused.
    const bool fits = devices.size() + batch.size() <= maxDevices;
    if (fits)
        for (auto& d : batch)
            if (d != nullptr)
                devices.push_back (std::move (d));

    // A refused batch goes here, its workers stopped with it.
    batch.clear();

    for (auto& d : devices)
        d->restart();
    return fits;
}

void KsDeviceSet::removeAll()
{
    std::lock_guard guard (lock);
    // Every device is stopped before the first is destroyed, so none is left streaming while
    // others are being deleted.
    for (auto& d : devices)
        d->stop();
    devices.clear();
}

std::size_t KsDeviceSet::size() const
{
    std::lock_guard guard (lock);
    return devices.size();
}

KsDevice* KsDeviceSet::getDevice (std::size_t index) const
{
    std::lock_guard guard (lock);
    return index < devices.size() ? devices[index].get() : nullptr;
}
