#pragma once

#include <engine/AudioEngineParams.h>
#include <engine/GateSettings.h>
#include <engine/InputChannelStrip.h>
#include <engine/Mix.h>
#include <engine/MixMinusStereo.h>
#include <engine/MixTypeMixora.h>
#include <engine/MixerInterface.h>
#include <engine/ParameterRelay.h>
#include <engine/PeakMeterCell.h>
#include <engine/SourceSelectControl.h>
#include <engine/StereoDucker.h>
#include <engine/StereoLevelControl.h>
#include <engine/StreamMix.h>
#include <engine/VoiceEffectSettings.h>

#include <session/SessionMixer.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

class FilePlayer;
class SoundPads;
class MixerPads;
class MultiTrackRecorder;
template <int MaxChannel>
class EffectsPads;

/** Turns one block of captured audio into every output: fourteen stereo inputs (device slots 0 to 6,
    the six virtual playback endpoints, the sound pads) run their input strips, the stream mix and the
    eight further mixes sum them, and the headphone mix-minus outputs, CHAT, STREAM, USB2 OUT, MONITOR
    and the recorder's tracks are fed from those, with the censor, fades, ducking, playback of
    recordings and listen routing crossfaded on the way.

    Threads: construction, the properties, the operations and the block-size and sample-rate handlers
    on the message thread; render on the audio thread, one call at a time, allocating nothing and
    taking no lock. The reconfiguration calls of MixerInterface change state the render reads without
    a lock of its own: only the aggregate device's rebuild makes them, while it holds its device-set
    lock, which the mix tick holds around each render. */
class Mixer final : public MixerInterface, public SessionMixer
{
public:
    using InputStrips = MixBus::InputStrips;

    /** Every argument is owned elsewhere and must outlive the mixer. */
    Mixer (AudioEngineParams& params, FilePlayer& filePlayer, SoundPads& soundPads, MixerPads& mixerPads,
           EffectsPads<16>& effectsPads, MultiTrackRecorder& recorder);
    ~Mixer() override;

    void setAggregateDevice (AggregateDevice* device) override;
    bool render (float* const* inputs, float* const* outputs, int numFrames) override;
    void setExcludedInputs (const ExcludedInputs& inputs) override;
    void refreshMixMinusLists() override;
    void setDuckingSource (int channelType) override;
    void setInputStereo (MixerChannelTypeMixora input, bool stereo) override;
    void setCensorExemptOutput (int headphoneIndex) override;
    void setInputEnabled (MixerChannelTypeMixora input, bool enabled) override;

    /** Fills the 28 input channel pointers and the output pairs from the aggregate device's map;
        false when a needed pointer is missing (audio thread). */
    bool gatherChannels (float* const* inputs, float* const* outputs) noexcept;

    /** Linear gain of an input strip; only the mixer's input types. */
    void setInputLevel (MixerChannelTypeMixora input, float level) override;
    /** 1: the input meters read the metered mix's strip (post-fader); anything else the input strip. */
    void setMeterSource (MixerChannelTypeMixora input, int mode);
    /** The input's two meters (left, right), or null. */
    std::array<PeakMeterCell, 2>* getInputMeters (MixerChannelTypeMixora input);
    /** The bus of a mix, or null. */
    MixBus* getMix (MixTypeMixora mix) const override;
    StreamMix& getStreamMix() const override { return *streamMix; }
    const InputStrips& getInputs() const noexcept override { return inputs; }
    Controls getSessionControls() override
    {
        return { playbackMode, meteredMix, headphone1Mix, monitorMix, headphone1Mute, monitorMute };
    }
    StereoDucker& getDucker() noexcept { return ducker; }
    const ExcludedInputs& getExcludedInputs() const noexcept { return excludedInputs; }
    MixMinusStereo& getChatMixMinus() noexcept { return *chatMixMinus; }
    MixMinusStereo& getHeadphoneMixMinus (int index) noexcept { return *headphoneMixMinus[static_cast<size_t> (index)]; }
    MixMinusStereo& getHeadphone1ListenMixMinus() noexcept { return *headphone1ListenMixMinus; }

    /** a: whether any channel of the stream mix is listened to. */
    void refreshListenRouting (bool a);
    void setCensor (bool c);
    void refreshBackChannel (bool b);

    LocalProperty<bool> playbackMode { false };            // the recordings page plays to headphones and MONITOR
    LocalProperty<MixTypeMixora> meteredMix { MixTypeMixora::stream };
    LocalProperty<MixTypeMixora> headphone1Mix { MixTypeMixora::headphone1 };
    LocalProperty<MixTypeMixora> monitorMix { MixTypeMixora::monitor };
    LocalProperty<int> censorExemptOutput { -1 };           // headphone index the censor leaves alone
    LocalProperty<bool> headphone1Mute { false };
    LocalProperty<bool> monitorMute { false };
    LocalProperty<bool> muteAllInputs { false };

    /** The output pairs of a block, in this order. */
    enum OutputPair
    {
        headphone1Out = 0,
        headphone2Out,
        headphone3Out,
        headphone4Out,
        chatOut,
        streamOut,
        usb2Out,
        monitorOut,
        numOutputPairs
    };

    static constexpr int numInputChannels = 28;
    static constexpr int numPointerSlots = 30;   // entries of the render call's pointer arrays

    juce::AudioBuffer<float> silenceBuffer;      // cleared at each resize, never written
    juce::AudioBuffer<float> scratchBuffer;      // outputs the map lacks; never heard
    juce::AudioBuffer<float> headphone1MixBuffer;
    juce::AudioBuffer<float> headphone1ListenBuffer;
    juce::AudioBuffer<float> playbackBuffer;
    juce::AudioBuffer<float> soundPadsBuffer;
    juce::AudioBuffer<float> censorBuffer;
    juce::AudioBuffer<float> recordingMixBuffer;
    juce::AudioBuffer<float> fadeEnvelope;

    /** The master meters, left and right. */
    std::array<PeakMeterCell, 2> masterMeters;

    /** Message thread: a change of the block size (0 releases the work buffers). */
    void setBlockSize (std::uint64_t n);
    void sampleRateChanged (double fs);

private:
    struct InputRecord
    {
        MixerChannelTypeMixora type;
        InputChannelStrip* strip;
        std::array<PeakMeterCell, 2>* meters;
        std::atomic<int>* meterSource;
    };

    void addInput (MixerChannelTypeMixora type, int firstChannel, int effectSlot);
    void prepareDucker();
    void storeBusPointer (std::atomic<MixBus*>& pointer, MixTypeMixora mix);
    void accumulateInputMeters (int n) noexcept;

    AudioEngineParams& engineParams;
    FilePlayer& player;
    SoundPads& pads;
    MixerPads& padActions;
    EffectsPads<16>& effects;
    MultiTrackRecorder& multiTrackRecorder;

    SourceSelectControl headphone1ListenSelect, monitorListenSelect;
    std::array<std::unique_ptr<SourceSelectControl>, 4> headphoneCensorSelect, headphonePlaybackSelect;
    SourceSelectControl chatCensorSelect, streamCensorSelect, usb2CensorSelect, recordingCensorSelect,
        monitorCensorSelect, monitorPlaybackSelect;

    ParameterRelay<bool> fadeExcludeHostRelay;
    ParameterRelay<bool> playbackModeRelay { playbackMode };   // what the render reads of playbackMode
    GateSettings duckerSettings;
    StereoDucker ducker;
    std::atomic<juce::AudioBuffer<float>*> sideChain { nullptr };   // message thread under the device-set lock
    juce::MidiBuffer emptyMidi;

    InputStrips inputs;
    std::map<MixerChannelTypeMixora, std::unique_ptr<VoiceEffectSettings>> voiceSettings;
    std::map<MixerChannelTypeMixora, std::atomic<int>> meterSources;
    std::map<MixerChannelTypeMixora, std::unique_ptr<std::array<PeakMeterCell, 2>>> inputMeters;
    std::map<MixTypeMixora, std::unique_ptr<MixBus>> buses;
    StreamMix* streamMix = nullptr;
    std::vector<InputRecord> inputOrder;   // the inputs in channel-type order, for the audio thread
    std::vector<MixBus*> busOrder;         // the buses in mix order 0 to 8
    std::array<Mix*, 9> mixes {};          // the same, null for the stream mix

    // Written with an atomic exchange on the message thread, loaded once per block.
    std::atomic<MixBus*> meteredBus { nullptr }, headphone1Bus { nullptr }, monitorBus { nullptr };

    StereoLevelControl headphone1Level, monitorLevel;

    std::array<std::unique_ptr<MixMinusStereo>, 4> headphoneMixMinus;
    std::unique_ptr<MixMinusStereo> chatMixMinus, headphone1ListenMixMinus;

    ExcludedInputs excludedInputs;
    AggregateDevice* aggregateDevice = nullptr;

    // The audio thread's per-block state.
    std::array<float*, numInputChannels> inputChannels {};
    std::array<std::array<float*, 2>, numOutputPairs> outputChannels {};
    std::array<juce::AudioBuffer<float>, numOutputPairs> outputViews;
    juce::AudioBuffer<float> inputView;
    std::array<float*, numPointerSlots> recorderChannels {};
    juce::AudioBuffer<float> recorderView;

    float censorFactor = 1.0f;   // 13 dB down, computed once

    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (Mixer)
};
