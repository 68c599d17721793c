#pragma once

#include "MixerSystem.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace platform::audio
{
/** Which way an endpoint carries audio. */
enum class DataFlow
{
    render = 0,
    capture = 1
};

/** One audio endpoint: one PCM of a sound card in one direction. */
struct AudioEndpointInfo
{
    int card = -1;
    /** The PCM's device number on its card: "hw:card,device". */
    int device = -1;
    DataFlow flow = DataFlow::render;
    /** "<card name>, <PCM name>". */
    juce::String name;
    /** Canonical sysfs path of the node the card's driver is bound to; stable across runs while the
        device stays on its port. */
    juce::String key;
    /** The PCM's channel count; 0 when it cannot be told. */
    int channels = 0;

    bool operator== (const AudioEndpointInfo&) const = default;
};

/** The computer's sound cards as endpoints, and their mixers. listEndpoints may be called from any
    thread; it keeps no state between calls. */
class AudioSystem
{
public:
    virtual ~AudioSystem() = default;

    /** The endpoints present now, in card order and then device order. */
    virtual std::vector<AudioEndpointInfo> listEndpoints (DataFlow flow) = 0;

    /** The USB device that holds node (a canonical sysfs path), or empty when it is on none. */
    virtual juce::String usbDeviceOf (const juce::String& node) = 0;

    virtual MixerSystem& getMixers() = 0;
};
} // namespace platform::audio
