#pragma once

#include "DezipperControl.h"
#include "ParameterRelay.h"

#include <atomic>

/** A smoothed linear gain copied from a source buffer into a destination: the send level of a
    StereoChannelStrip and the level of each subtracted channel of a mix-minus output. Gains at or
    below 0.001 (-60 dB) count as 0. */
class ChannelLevelControl
{
public:
    ChannelLevelControl (LocalProperty<double>& sampleRate, double rampSeconds);

    /** destination = gain * source, by the level state (on the thread that runs the stage). */
    void process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination) noexcept;

    LocalProperty<float> gain { 1.0f };   // linear gain
    /** gain as another stage reads it on the audio thread (a mix-minus output copying the level). */
    ParameterRelay<float> gainRelay { gain };
    DezipperControl ramp;
    /** 0 silent, 1 steady, 2 ramping: exchanged by the gain handler and by the end of a ramp. */
    std::atomic<std::int32_t> levelState { DezipperControl::steady };

private:
    sigslot::scoped_connection gainConnection;

    JUCE_DECLARE_NON_COPYABLE (ChannelLevelControl)
};
