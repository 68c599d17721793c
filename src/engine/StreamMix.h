#pragma once

#include "MixBus.h"
#include "SourceSelectControl.h"

/** The stream mix: besides its bus it keeps a listen bus (the sum of the listened channels), a
    voice-free sum (the virtual playback channels and the sound pads, without the devices and chat),
    and the stream output, which crossfades to the voice-free sum while the pads' back channel holds.
    anyListen and backChannel are the mixer's routing flags, kept on the message thread. */
class StreamMix : public MixBus
{
public:
    /** playbackMode and padsBackChannel (the mixer pads' flag) must outlive the bus. */
    StreamMix (AudioEngineParams& params, LocalProperty<bool>& playbackMode, LocalProperty<bool>& padsBackChannel,
               const InputStrips& inputs);
    ~StreamMix() override;

    void process (int n) override;
    /** Sizes listenBus, voiceFreeSum and streamOutput (0 releases them), then bus. */
    void prepare (std::uint64_t n) override;

    /** voiceFreeSum = the sum of the voice-free strips. */
    void sumVoiceFree (int n) noexcept;

    /** Whether a channel type's strip feeds the voice-free sum: every type above 6 except chat (8). */
    static bool isVoiceFree (MixerChannelTypeMixora channelType) noexcept
    {
        return toIndex (channelType) > toIndex (MixerChannelTypeMixora::sounds) && channelType != MixerChannelTypeMixora::chat;
    }

    juce::AudioBuffer<float> listenBus;
    juce::AudioBuffer<float> streamOutput;   // bus, or voiceFreeSum while the back channel holds
    juce::AudioBuffer<float> voiceFreeSum;
    std::vector<juce::AudioBuffer<float>*> voiceFreeSources;

    LocalProperty<StereoChannelStrip::ListenSource> listenSource { StereoChannelStrip::afterLevel };
    LocalProperty<bool> backChannel { false };   // every strip's busBackChannel; announced on every refresh
    LocalProperty<bool> anyListen { false };     // some strip is listened
    SourceSelectControl outputSelect;            // first input bus, second voiceFreeSum

private:
    void refreshAnyListen();
    void refreshBackChannel();

    LocalProperty<bool>* playback;
    std::vector<sigslot::scoped_connection> connections;
};
