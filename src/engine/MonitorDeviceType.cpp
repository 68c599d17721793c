/*
 * Lists the playback outputs and creates a MonitorDevice for a chosen name. scanForDevices stores
 * the sound cards and the sound server's sinks, and the names, indexes and default device all come
 * from these stored lists, cards first. createDevice starts from them too, but asks the system or
 * the server again, since devices can come and go after a scan.
 */
#include "MonitorDeviceType.h"

#include "MonitorDevice.h"

#include <algorithm>

MonitorDeviceType::MonitorDeviceType (platform::audio::AudioSystem& s, KsDeviceSet::PcmNamer n,
                                      std::shared_ptr<platform::audio::PipeWireCards> cards)
    : juce::AudioIODeviceType (typeName), system (s), namer (std::move (n)), serverCards (std::move (cards))
{
    if (! namer)
        namer = &KsDeviceSet::hardwarePcmName;
}

// Both lists are empty until the first scan, so no names are offered before it.
void MonitorDeviceType::scanForDevices()
{
    outputs = AudioIODevices::renderList (system);
    serverSinks.clear();
    if (serverCards == nullptr)
        return;
    // Devices are found by name alone, so a sink described like a listed card is left out, and
    // sinks sharing a description appear once.
    for (const auto& node : serverCards->findDescribedNodes (platform::audio::DataFlow::render))
        if (std::none_of (outputs.begin(), outputs.end(), [&] (const auto& e) { return e.name == node.description; }))
            serverSinks.addIfNotAlreadyThere (node.description);
}

juce::StringArray MonitorDeviceType::getDeviceNames (bool wantInputNames) const
{
    juce::StringArray names;
    if (wantInputNames)
        return names;
    for (const auto& e : outputs)
        names.add (e.name);
    names.addArray (serverSinks);
    return names;
}

int MonitorDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    // Index 0 is the first card, or the first sink when there are no cards.
    return forInput || (outputs.empty() && serverSinks.isEmpty()) ? -1 : 0;
}

int MonitorDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (device == nullptr || asInput)
        return -1;
    return getDeviceNames().indexOf (device->getName());
}

juce::AudioIODevice* MonitorDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    // Cards are searched first, so a name held by both a card and a sink opens the card.
    const auto entry = std::find_if (outputs.begin(), outputs.end(), [&] (const auto& e) { return e.name == outputDeviceName; });
    if (entry == outputs.end())
    {
        // A sink may have come since the scan.
        if (serverCards == nullptr || outputDeviceName.isEmpty()
            || (! serverSinks.contains (outputDeviceName)
                && serverCards->findDescribedNodes (platform::audio::DataFlow::render, outputDeviceName).empty()))
            return nullptr;
        // The sink is looked up again at open: it may have gone by then.
        return new MonitorDevice (
            outputDeviceName, typeName,
            [cards = serverCards, outputDeviceName] (unsigned channels, unsigned frames, std::string& error) {
                // The lambda holds its own shared pointer to the server's nodes, so the device can
                // be opened even after this type is gone.
                auto opened = cards->openDescribed (outputDeviceName, platform::audio::DataFlow::render, 48000, channels, frames);
                // held separates the two failures: without it the sink was not found, with it the
                // open's own error is passed on.
                error = opened.held ? opened.error : "The sound server has no output \"" + outputDeviceName.toStdString() + "\"";
                // The stream is a member of a local, which a plain return would try to copy, so it
                // is moved out explicitly.
                return std::move (opened.stream);
            },
            2);
    }
    if (entry->key.isEmpty())
        return nullptr;

    // Key and name must both match an endpoint present now; a card removed since the scan yields
    // null. The fresh endpoint also supplies the PCM name.
    for (const auto& e : system.listEndpoints (platform::audio::DataFlow::render))
        if (e.key == entry->key && e.name == entry->name)
            return new MonitorDevice (entry->name, typeName, namer (e), entry->channels);
    return nullptr;
}
