#pragma once

#include "DezipperControlBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The mixer's gain ramp: a DezipperControlBase that follows the engine's sample-rate observable, with
    the stereo copy and in-place forms the mix stages use.

    One ramp step per sample: while target differs from current, current = c1 * current + c0 * target.
    The coefficient pair is read once per buffer (one 64-bit atomic load); target has one writer (the
    stage's owner) and reaches the ramp through the base's atomic copy; current is the audio thread's. */
class DezipperControl : public DezipperControlBase
{
public:
    /** The state word of a level stage built on the ramp (32-bit, atomic exchange). */
    enum LevelState : std::int32_t
    {
        silent = 0,
        steady = 1,
        ramping = 2
    };

    /** Follows rateSource (the engine's sample rate) for as long as the ramp lives; it must outlive the ramp. */
    DezipperControl (LocalProperty<double>& rateSource, float initial);

    /** Sets the smoothing time in seconds and recomputes the coefficients for the present rate. */
    void setRampTime (double seconds);

    /** dst channels 0 and 1 = gain * src channels 0 and 1 for dst's sample count, one step per sample;
        marks dst not silent. Steps also when target and current are equal. */
    void rampCopy (const juce::AudioBuffer<float>& src, juce::AudioBuffer<float>& dst) noexcept;
    /** The copy stage of a level word: while ramping, rampCopy (and at the ramp's end the word takes
        settledState); silent clears dst; steady copies at the target gain, whatever src's clear flag says. */
    void copyByState (const juce::AudioBuffer<float>& src, juce::AudioBuffer<float>& dst,
                      std::atomic<std::int32_t>& levelState) noexcept;
    /** The same on buffer itself. */
    void rampInPlace (juce::AudioBuffer<float>& buffer) noexcept;
    /** The stereo ramp on raw channels; in and out may be the same memory. */
    void ramp (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    /** out += gain * in on raw channels, one step per sample. */
    void rampAdd (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    /** A settled stage's gain g on channels 0 and 1 of buffer, in place, by the framework's gain rule (a
        silent buffer and a gain of 1 are left alone, 0 zeroes): one vector pass over both channels. */
    static void scaleStereo (juce::AudioBuffer<float>& buffer, float g) noexcept;
    /** dst channels 0 and 1 = g * src channels 0 and 1 over n samples by the framework's copy rule (marks
        dst not silent; at 0 zeroes it, leaving a silent flag set): one vector pass over both channels. */
    static void copyStereo (const juce::AudioBuffer<float>& src, juce::AudioBuffer<float>& dst, int n, float g) noexcept;

    /** |target - current| <= 0.001: the ramp has ended (tested once per buffer, never snapped). */
    bool isFinished() const noexcept;
    /** The state a finished ramp leaves its stage in: steady unless the target is 0. */
    LevelState settledState() const noexcept { return audioTarget() != 0.0f ? steady : silent; }
    /** Sets the target property to g when it differs (a NaN always differs). */
    void retarget (float g);

private:
    LocalProperty<double>& rate;
    sigslot::scoped_connection rateConnection;
};
