#pragma once

#include "AudioEngineParams.h"
#include "DezipperControl.h"
#include "InputSourceSlotMixora.h"
#include "ParameterRelay.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

class SendEffects;
class StereoDucker;

/** The per-input front end of the mixer: takes one or two capture channels, applies the input level
    with a smoothed gain, runs the input's voice effects and the ducker's gain, follows the pad fade
    envelope, and leaves the result in outputBuffer for every mix to read.

    Properties, hooks and prepare belong to the message thread (the suspend hold is a message-loop
    timer); process runs on the audio thread. Hooks are installed before the audio clock runs or while
    the mix tick is held off. */
class InputChannelStrip : public juce::Timer
{
public:
    /** The pointed-to buffers, relay and ducker belong to the mixer and must outlive the strip. */
    InputChannelStrip (AudioEngineParams& params, const juce::AudioBuffer<float>& silenceBuffer,
                       const ParameterRelay<bool>& fadeExcludeHost, const juce::AudioBuffer<float>& fadeEnvelope,
                       StereoDucker& ducker);
    ~InputChannelStrip() override;

    /** Runs one block from the capture channels (audio thread). Allocates nothing, takes no lock. */
    void process (const juce::AudioBuffer<float>& capture, int n) noexcept;
    /** Sizes dryBuffer and outputBuffer to two channels of n samples; 0 releases them. */
    void prepare (std::uint64_t n);

    /** duck: the ducker's gain reduction applies to outputBuffer each block; false removes it. */
    void setDucked (bool duck);
    /** Installs the hook that runs sendEffects on outputBuffer; sendEffects must be set. */
    void installSendEffectsHook();

    /** true silences the input and starts (or restarts) a 3000 ms hold; the hold's end sends false. */
    sigslot::signal_st<bool> suspend;

    LocalProperty<float> level { 1.0f };                  // input level, linear gain
    LocalProperty<bool> mute { false };
    LocalProperty<bool> subtractInMixMinus { false };     // mix-minus outputs subtract dryBuffer
    /** subtractInMixMinus as the mix-minus outputs read it on the audio thread. */
    ParameterRelay<bool> subtractInMixMinusRelay { subtractInMixMinus };
    LocalProperty<bool> inputEnabled { true };            // false holds the gain at 0
    LocalProperty<bool> excludedInput { false };          // kept by the mixer; the strip does not read it
    // The ducking key and the channels are read once per block by process; the mixer changes them
    // only while the mix tick is held off.
    LocalProperty<bool> duckingKey { false };             // this input is the ducker's key (the host)
    LocalProperty<InputSourceSlotMixora> firstChannel { inputSourceNone };
    LocalProperty<InputSourceSlotMixora> secondChannel { inputSourceNone };   // none: mono input

    juce::AudioBuffer<float> dryBuffer;      // after the level, before any effect
    juce::AudioBuffer<float> outputBuffer;   // the strip's result
    std::unique_ptr<SendEffects> sendEffects;

    DezipperControl gainRamp;   // the input level; 0.02 s smoothing, about 0.14 s to settle
    bool suspended = false;

    /** Run on the audio thread after the level stage, in this order. */
    std::function<void()> sendEffectsHook = [] {};
    std::function<void()> duckingHook = [] {};

    /** The suspend hold's end: sends suspend (false). */
    void timerCallback() override;

private:
    void refreshGain();
    void onSuspend (bool v);

    const juce::AudioBuffer<float>* silence;
    const ParameterRelay<bool>* excludeHost;
    const juce::AudioBuffer<float>* envelope;
    StereoDucker* duckerPtr;

    sigslot::scoped_connection levelConnection, muteConnection, enabledConnection, suspendConnection,
        blockConnection;

    JUCE_DECLARE_NON_COPYABLE (InputChannelStrip)
};
