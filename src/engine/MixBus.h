#pragma once

#include "AudioEngineParams.h"
#include "MixerChannelTypeMixora.h"
#include "StereoChannelStrip.h"

#include <map>
#include <memory>
#include <vector>

class InputChannelStrip;

/** One stereo mix of the mixer's inputs: a StereoChannelStrip per input (its own level, mute and
    listen per channel) and the sum of the strips' outputs. Built on the message thread; process runs
    on the audio thread; prepare runs only from the block-size signal, while no block is processed. */
class MixBus
{
public:
    /** The mixer's input strips, keyed by channel type. */
    using InputStrips = std::map<MixerChannelTypeMixora, std::unique_ptr<InputChannelStrip>>;

    virtual ~MixBus();

    /** Renders the strips and sums them into bus (audio thread). */
    virtual void process (int n) = 0;
    /** Gives bus two channels of n samples (0 gives two empty channels). */
    virtual void prepare (std::uint64_t n);

    /** bus = the sum of the non-silent sources, copying into a still-silent bus; silent when all are. */
    void sumSources (int n) noexcept;
    /** The strip of a channel type, or null. */
    StereoChannelStrip* getStrip (MixerChannelTypeMixora channelType) const;

    /** 1 for the first microphone (type 0), 2 for system and chat (7 and 8), 0 for the rest. */
    static int stripKindForChannel (MixerChannelTypeMixora channelType) noexcept;

    std::vector<juce::AudioBuffer<float>*> sources;   // each strip's outputBuffer, in channel-type order
    juce::AudioBuffer<float> bus;
    std::map<MixerChannelTypeMixora, std::unique_ptr<StereoChannelStrip>> strips;

protected:
    MixBus() = default;

    /** Makes a strip per input with the bus's listen-source and back-channel properties. */
    void makeStrips (AudioEngineParams& params, const InputStrips& inputs,
                     LocalProperty<StereoChannelStrip::ListenSource>& listenSource,
                     LocalProperty<bool>& backChannelFlag);
    /** Sums sourceList into target by the rule of sumSources. */
    static void sumInto (const std::vector<juce::AudioBuffer<float>*>& sourceList, juce::AudioBuffer<float>& target,
                         int n) noexcept;

    sigslot::scoped_connection blockConnection;
    std::vector<StereoChannelStrip*> renderOrder;   // the strips in channel-type order, for the audio thread

    JUCE_DECLARE_NON_COPYABLE (MixBus)
};
