#pragma once

#include <platform/audio/AudioSystem.h>
#include <sync/Property_Base.h>

#include <sigslot/signal.hpp>

#include <juce_events/juce_events.h>

#include <vector>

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
    key or channel count, not only another number of devices) is announced there by its signal. */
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

    /** The poll: fresh lists, handed to the message thread. */
    void hiResTimerCallback() override;

    static constexpr int pollIntervalMs = 500;

    /** Capture endpoints of one or two channels, by the naming rules. */
    static std::vector<AudioEndpointEntry> captureList (platform::audio::AudioSystem& system);
    /** Render endpoints of two or more channels, by the naming rules. */
    static std::vector<AudioEndpointEntry> renderList (platform::audio::AudioSystem& system);

private:
    void replaceLists (std::vector<AudioEndpointEntry> inputs, std::vector<AudioEndpointEntry> outputs);

    platform::audio::AudioSystem& audio;
    // Made on the message thread; the poll copies it into the task it posts, which finds it empty once
    // this object is gone.
    juce::WeakReference<AudioIODevices> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioIODevices)
    JUCE_DECLARE_NON_COPYABLE (AudioIODevices)
};
