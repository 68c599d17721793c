#pragma once

#include "KsDevice.h"

#include <platform/audio/AlsaPcm.h>
#include <platform/audio/AudioSystem.h>
#include <platform/pipewire/PipeWireCards.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

/** The streaming devices of the sound cards that take part in the mix, at most maxDevices. It finds a
    card's first capture or playback PCM by the card's key, opens it in the best format it takes and
    builds the device; devices start and stop as a group. A card that the sound server holds is
    streamed through the server instead, behind the same device; any other card is opened directly. A
    card that cannot be opened (another program holds it) gives no device and one log line per key. Runs on the message thread; the device list is
    guarded by the set's own lock. */
class KsDeviceSet
{
public:
    static constexpr std::size_t maxDevices = 32;

    /** The ALSA name of an endpoint's PCM; hardwarePcmName by default. */
    using PcmNamer = std::function<std::string (const platform::audio::AudioEndpointInfo&)>;

    /** "hw:card,device". */
    static std::string hardwarePcmName (const platform::audio::AudioEndpointInfo& endpoint);

    /** The callbacks are the mix's: render devices ask renderCallback, capture devices feed
        captureCallback. serverCards: the sound server's cards; null when none runs. */
    KsDeviceSet (platform::audio::AudioSystem& system, KsDeviceCallback renderCallback, KsDeviceCallback captureCallback, PcmNamer namer = {},
                 std::shared_ptr<platform::audio::PipeWireCards> serverCards = {});
    ~KsDeviceSet();

    /** Reads both endpoint lists afresh; true when both could be read. */
    bool enumerateFilters();
    /** Reads them afresh only while the set holds no device; true when it did. */
    bool enumerateFiltersIfEmpty();

    /** A new, unstarted device for the key's card, or null (no such card, an empty key, no format). */
    std::unique_ptr<KsDevice> createRenderDevice (const juce::String& key, unsigned rate, unsigned channels, unsigned frames, void* context);
    std::unique_ptr<KsDevice> createCaptureDevice (const juce::String& key, unsigned rate, unsigned channels, unsigned frames, void* context);

    /** Appends the batch unless the set would then hold more than maxDevices, in which case the batch is
        stopped and deleted; then restarts every device held. False when the batch was refused. */
    bool addAndStart (std::vector<std::unique_ptr<KsDevice>> batch);
    /** Stops and deletes every device. */
    void removeAll();

    std::size_t size() const;
    /** The device at index, or null; valid until removeAll. */
    KsDevice* getDevice (std::size_t index) const;

private:
    std::unique_ptr<KsDevice> create (platform::audio::DataFlow flow, const juce::String& key, unsigned rate, unsigned channels, unsigned frames, void* context);

    platform::audio::AudioSystem& system;
    KsDeviceCallback renderCallback, captureCallback;
    PcmNamer namer;
    std::shared_ptr<platform::audio::PipeWireCards> serverCards;
    std::vector<platform::audio::AudioEndpointInfo> renderEndpoints, captureEndpoints;
    std::set<juce::String> keysReported, keysOnServer;

    mutable std::mutex lock;
    std::vector<std::unique_ptr<KsDevice>> devices;
};
