#pragma once

#include "DezipperControl.h"

#include <atomic>

/** A level with a mute, applied in place to a stereo buffer; the mixer's fading output mutes. Gains at
    or below 0.001 count as 0. */
class StereoLevelControl
{
public:
    StereoLevelControl (LocalProperty<double>& sampleRate, double switchSeconds);

    /** Applies the level to buffer in place (audio thread). */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    LocalProperty<float> level { 1.0f };   // linear gain
    LocalProperty<bool> mute { false };
    DezipperControl ramp;
    /** 0 silent, 1 steady, 2 ramping: exchanged by the handlers (message thread) and by the end of a
        ramp (audio thread). */
    std::atomic<std::int32_t> levelState { DezipperControl::steady };

private:
    void retarget();

    sigslot::scoped_connection levelConnection, muteConnection;

    JUCE_DECLARE_NON_COPYABLE (StereoLevelControl)
};
