/*
 * Keeps the lists of selectable input and output devices current. A timer thread scans the audio
 * system and the sound server's sinks, then posts the result to the message thread, where
 * replaceLists stores it and announces what differs. setServerCards rescans at once on its
 * caller's thread. cardsLock guards the server cards and a generation number, by which a scan made
 * with earlier cards is recognised and discarded.
 */
#include "AudioIODevices.h"

#include <firmware/catalogue/DeviceCatalogue.h>
#include <platform/pipewire/PipeWireCards.h>

#include <algorithm>

namespace
{
using platform::audio::DataFlow;

// The virtual driver's endpoints carry the program's earlier and current product names.
bool namesThisProgram (const juce::String& name, bool currentNameIgnoringCase)
{
    if (name.contains ("Mixora"))
        return true;
    // Only this name is matched by the flag's rule; the one above is case-sensitive either way.
    // isListed passes its render flag here, so outputs are matched more loosely than inputs.
    return currentNameIgnoringCase ? name.containsIgnoreCase ("Talmir Cohera") : name.contains ("Talmir Cohera");
}

bool isListed (const juce::String& name, bool render)
{
    return name.isNotEmpty() && ! namesThisProgram (name, render) && ! isKnownDeviceName (name);
}

std::vector<AudioEndpointEntry> listOf (platform::audio::AudioSystem& system, DataFlow flow)
{
    const bool render = flow == DataFlow::render;
    std::vector<AudioEndpointEntry> entries;
    for (const auto& endpoint : system.listEndpoints (flow))
    {
        // A six-channel output is listed, but a six-channel input is not: capture takes one or two
        // channels only.
        const bool channelsFit = render ? endpoint.channels >= 2 : (endpoint.channels == 1 || endpoint.channels == 2);
        if (! channelsFit || ! isListed (endpoint.name, render))
            continue;
        entries.push_back ({ endpoint.name, endpoint.key, endpoint.channels });
    }
    return entries;
}

// The key of a server sink in the list: the server's node name, which outlives its id.
constexpr const char* serverSinkKeyPrefix = "pipewire:";
} // namespace

AudioIODevices::AudioIODevices (platform::audio::AudioSystem& system) : audio (system)
{
    // Set once here, so that the timer thread only has to copy an existing weak reference.
    self = this;
    replaceLists (captureList (audio), renderList (audio));
}

void AudioIODevices::setServerCards (std::shared_ptr<platform::audio::PipeWireCards> cards)
{
    {
        const std::lock_guard lock (cardsLock);
        serverCards = cards;
        // Outdates a scan still under way: one that began at generation 4 finds 5 when its result
        // is delivered, and is dropped instead of bringing back the old cards' sinks.
        ++cardsGeneration;
    }
    replaceLists (captureList (audio), renderList (audio, cards.get()));
}

AudioIODevices::~AudioIODevices()
{
    // The timer stops first, so no new scan can be posted; clearing the reference then turns
    // results already posted into no-ops.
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

std::vector<AudioEndpointEntry> AudioIODevices::renderList (platform::audio::AudioSystem& system, const platform::audio::PipeWireCards* cards)
{
    auto entries = renderList (system);
    if (cards == nullptr)
        return entries;
    // Marks where the system's own entries end. They keep their order, and only the server sinks
    // after them are sorted.
    const auto cardsEnd = entries.size();
    for (const auto& node : cards->findDescribedNodes (DataFlow::render))
    {
        // Compares with the sinks added so far as well as the cards, so of two sinks with the same
        // description only the first is listed.
        const auto named = [&node] (const AudioEndpointEntry& e) { return e.name == node.description; };
        if (! isListed (node.description, true) || std::any_of (entries.begin(), entries.end(), named))
            continue;
        entries.push_back ({ node.description, serverSinkKeyPrefix + node.name, 2 });
    }
    // The server lists its sinks in no fixed order: sorted, the list changes only when a sink does.
    std::sort (entries.begin() + static_cast<std::ptrdiff_t> (cardsEnd), entries.end(),
               [] (const AudioEndpointEntry& a, const AudioEndpointEntry& b) { return a.name < b.name; });
    return entries;
}

void AudioIODevices::hiResTimerCallback()
{
    // The shared pointer keeps the cards alive through the scan, which runs outside the lock so
    // that setServerCards need not wait for it.
    std::shared_ptr<platform::audio::PipeWireCards> cards;
    unsigned generation = 0;
    {
        const std::lock_guard lock (cardsLock);
        cards = serverCards;
        generation = cardsGeneration;
    }
    auto inputs = captureList (audio);
    auto outputs = renderList (audio, cards.get());
    juce::MessageManager::callAsync ([target = self, generation, inputs = std::move (inputs), outputs = std::move (outputs)]() mutable {
        auto* devices = target.get();
        if (devices == nullptr)
            return;
        {
            const std::lock_guard lock (devices->cardsLock);
            if (generation != devices->cardsGeneration)
                return;
        }
        devices->replaceLists (std::move (inputs), std::move (outputs));
    });
}

void AudioIODevices::replaceLists (std::vector<AudioEndpointEntry> inputs, std::vector<AudioEndpointEntry> outputs)
{
    // Compared before the moves below overwrite the old lists. Whole entries count, not just
    // sizes: replacing one device by another leaves the count at, say, 3 but is still announced.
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
