#pragma once

#include "FxDezipperControl.h"
#include "ParameterRelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The process-wide rate every effect smoother is built on (48000 at start). Written by the smoothers'
    setSampleRate while the owners prepare, on the message thread. */
LocalProperty<double>& fxSampleRate();

/** The click-free bypass of an effect processor.

    Two switches (the processor's own `bypassed`, the chain's `chainBypassed`) move a ramp between the
    effect (0) and the dry signal (1); the mode tells the audio thread to run the full effect, the
    crossfading effect or nothing.

    Threads: either switch may change on the message thread or, through a parameter, on the audio
    thread. A change reaches the audio thread through a relay that `applySwitchChanges` drains at the
    start of each block, so `updateBypass` and `settleBypass`, the ramp target and the mode all belong to
    the audio thread once processing has started. `audioBypassMode` is the one word the audio thread
    dispatches on. */
class Bypassable
{
public:
    enum BypassMode : int
    {
        Processing = 0,
        Crossfading = 1,
        Bypassed = 2
    };

    Bypassable();
    virtual ~Bypassable() = default;

    /** Stores m in the audio-side mode; overrides do extra work on entering Bypassed. */
    virtual void setBypassMode (BypassMode m);
    /** Retargets the ramp from the switches and starts a crossfade (audio thread). */
    virtual void updateBypass();
    virtual void processFull (juce::AudioBuffer<float>&) {}
    virtual void processCrossfade (juce::AudioBuffer<float>&) {}
    virtual void processBypassed (juce::AudioBuffer<float>&) {}

    /** After a crossfading block: ends the crossfade once the ramp is within 0.001 of its target. */
    void settleBypass();

    /** Delivers switch changes made since the last block: runs updateBypass for each (audio thread). */
    void applySwitchChanges();

    /** True while either switch, as last delivered to the audio thread, bypasses the effect. */
    bool isSwitchedOff() const noexcept { return audioBypassed || audioChainBypassed; }
    bool isOwnSwitchOff() const noexcept { return audioBypassed; }
    bool isChainSwitchOff() const noexcept { return audioChainBypassed; }

    LocalProperty<bool> bypassed { true };        // the processor's own switch
    LocalProperty<bool> chainBypassed { false };  // imposed by the owning effect chain
    FxDezipperControl bypassRamp;                 // 0 = effect, 1 = bypassed
    LocalProperty<BypassMode> bypassMode { Bypassed };
    std::atomic<int> audioBypassMode { Bypassed }; // what processBlock dispatches on

protected:
    /** Runs the handler for the mode read once from audioBypassMode. */
    void dispatch (juce::AudioBuffer<float>& buffer);

    /** A mono effect's full block: its output, wet's channel 0 [0, n), on both channels of buffer. */
    static void writeMonoToBoth (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& wet, int n);
    /** A mono effect's crossfading block: both channels of buffer [0, n) move along the bypass ramp
        between wet's channel 0 (0) and what they hold (1); then settleBypass. */
    void crossfadeMonoIntoBoth (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& wet, int n);

private:
    ParameterRelay<bool> bypassedRelay { bypassed, false };
    ParameterRelay<bool> chainBypassedRelay { chainBypassed, false };
    bool audioBypassed = true;        // audio thread's copy of bypassed
    bool audioChainBypassed = false;  // audio thread's copy of chainBypassed
};
