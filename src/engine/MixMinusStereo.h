#pragma once

#include "AudioEngineParams.h"
#include "ChannelLevelControl.h"
#include "InPlaceMuteControl.h"
#include "MixerChannelTypeMixora.h"
#include "ParameterRelay.h"

#include <memory>
#include <vector>

class Mix;
class StreamMix;

/** A mix from which input channels are taken out again: the headphone outputs without the device that
    listens on them, the chat output without the chat channel.

    For each removed channel the input's dry signal is subtracted, scaled and muted as the channel's
    strip in that mix scales and mutes it, with the same smoothing; whatever the input's effects, ducker
    and fades add stays in the output. The chat variant removes the chat strip's own contributions.

    mute, crossfade and extraTypes belong to the message thread; the three variants run on the audio
    thread. mute reaches the audio thread through a relay drained at the start of each variant, and the
    fade mute, its state and the channel records are driven only there. */
class MixMinusStereo
{
public:
    /** silence (the mixer's silence buffer) and params must outlive the object. */
    MixMinusStereo (AudioEngineParams& params, const juce::AudioBuffer<float>& silence);
    ~MixMinusStereo();

    /** Sizes the sum and the channel buffers to two channels of n samples; 0 leaves them. */
    void prepare (std::uint64_t n);

    /** output = mix's bus minus the excluded channel and the extra types, then the fade mute. */
    void processMix (const Mix& mix, MixerChannelTypeMixora excludedType, juce::AudioBuffer<float>& output, int n) noexcept;
    /** output = the stream mix's listen bus minus the listened excluded channel (whatever its mute)
        and the listened extra types. */
    void processStream (const StreamMix& stream, MixerChannelTypeMixora excludedType, juce::AudioBuffer<float>& output,
                        int n) noexcept;
    /** output = (chatBus - chatOutput) * (1 - g) + (listenBus - chatPreMute) * g, g the crossfade, then
        the fade mute. */
    void processChat (const juce::AudioBuffer<float>& chatBus, const juce::AudioBuffer<float>& listenBus,
                      const juce::AudioBuffer<float>& chatOutput, const juce::AudioBuffer<float>& chatPreMute,
                      juce::AudioBuffer<float>& output, int n) noexcept;

    /** One subtraction slot's stages and buffer. */
    struct ChannelRecord
    {
        explicit ChannelRecord (LocalProperty<double>& sampleRate);

        ChannelLevelControl level;
        InPlaceMuteControl fadeMute;
        juce::AudioBuffer<float> buffer;
    };

    static constexpr int slotCount = 7;   // the excluded channel and six extra types

    LocalProperty<bool> mute { false };        // silences the output with a 20 ms fade
    InPlaceMuteControl fadeMute;               // audio thread only; follows mute through the relay
    LocalProperty<bool> crossfade { false };   // chat: false chat mix minus chat, true listen bus minus chat
    DezipperControl crossfadeRamp;             // 0.02 s smoothing: about 140 ms to cross
    std::vector<std::unique_ptr<ChannelRecord>> records;
    /** Channels taken out besides the excluded one; only the first six count. Replaced on the message
        thread only while the mix tick is held off. */
    std::vector<MixerChannelTypeMixora> extraTypes;
    juce::AudioBuffer<float> sum;

private:
    struct Slot
    {
        const juce::AudioBuffer<float>* source;
        float level;
        bool mute;
    };

    template <typename Bus>
    void fillSlots (Slot (&slots)[slotCount], const Bus& bus, MixerChannelTypeMixora excludedType, bool listenedOnly) const noexcept;
    void subtract (const Slot (&slots)[slotCount], const juce::AudioBuffer<float>& from,
                   juce::AudioBuffer<float>& output, int n) noexcept;
    void applyMute (juce::AudioBuffer<float>& output) noexcept;

    const juce::AudioBuffer<float>* silenceBuffer;
    ParameterRelay<bool> muteRelay { mute };
    sigslot::scoped_connection blockConnection, muteConnection, crossfadeConnection;

    JUCE_DECLARE_NON_COPYABLE (MixMinusStereo)
};
