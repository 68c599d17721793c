#pragma once

#include <platform/audio/AudioSystem.h>
#include <sync/Property_Base.h>

#include <sigslot/signal.hpp>

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <vector>

namespace platform::audio
{
class PipeWireCards;
}

/** One audio endpoint of another maker that can feed a channel or be the monitor output. */
struct AudioEndpointEntry
{
    juce::String name;
    /** The key of the device behind the endpoint (a canonical sysfs node). */
    juce::String key;
    int channels = 0;

    bool operator== (const AudioEndpointEntry&) const = default;
};

/** The computer's other audio devices: capture endpoints that can become channels, render endpoints
    that can be the monitor output. Never the maker's own devices nor this program's virtual ones. Polls
    every 500 ms on its timer thread, touching no member there; the lists and counts are replaced on the
    message thread, where they are read, and a list that came back different (another device, name,
    key or channel count, not only another number of devices) is announced there by its signal. While
    the engine runs on a sound server, the render list also holds the server's sinks by description
    after the cards (the names the monitor output opens them by). */
class AudioIODevices : public juce::HighResolutionTimer
{
public:
    /** Fills both lists once on the calling (message) thread; the owner starts the timer. */
    explicit AudioIODevices (platform::audio::AudioSystem& system);
    ~AudioIODevices() override;

    LocalProperty<int> inputDeviceCount { 0 };
    LocalProperty<int> outputDeviceCount { 0 };
    std::vector<AudioEndpointEntry> inputDevices;
    std::vector<AudioEndpointEntry> outputDevices;

    /** After inputDevices was replaced by a different list. */
    sigslot::signal_base<sigslot::detail::null_mutex> inputDevicesChanged;
    /** After outputDevices was replaced by a different list, with its new number of devices. */
    sigslot::signal_base<sigslot::detail::null_mutex, int> devicesChanged;

    /** The sound server's nodes whose sinks join the render list; null: none (no server). Message
        thread: the lists are filled again at once, and a poll that was under way is dropped. */
    void setServerCards (std::shared_ptr<platform::audio::PipeWireCards> cards);

    /** The poll: fresh lists, handed to the message thread. */
    void hiResTimerCallback() override;

    static constexpr int pollIntervalMs = 500;

    /** Capture endpoints of one or two channels, by the naming rules. */
    static std::vector<AudioEndpointEntry> captureList (platform::audio::AudioSystem& system);
    /** Render endpoints of two or more channels, by the naming rules. */
    static std::vector<AudioEndpointEntry> renderList (platform::audio::AudioSystem& system);
    /** The render list followed by the server's described sinks that are not named there already, by
        the same naming rules; the cards' render list alone without cards. */
    static std::vector<AudioEndpointEntry> renderList (platform::audio::AudioSystem& system, const platform::audio::PipeWireCards* cards);

private:
    void replaceLists (std::vector<AudioEndpointEntry> inputs, std::vector<AudioEndpointEntry> outputs);

    platform::audio::AudioSystem& audio;
    // The message thread replaces it, the poll copies it: both under cardsLock. A poll's lists carry
    // the generation they were made with; the message thread drops those of an older one.
    std::mutex cardsLock;
    std::shared_ptr<platform::audio::PipeWireCards> serverCards;
    unsigned cardsGeneration = 0;
    // Made on the message thread; the poll copies it into the task it posts, which finds it empty once
    // this object is gone.
    juce::WeakReference<AudioIODevices> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioIODevices)
    JUCE_DECLARE_NON_COPYABLE (AudioIODevices)
};
