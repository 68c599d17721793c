#pragma once

#include "DezipperControl.h"

#include <atomic>

/** A smoothed on/off gain added into a target buffer: the listen contribution of a StereoChannelStrip.
    Starts muted (contributing nothing). */
class SummingMuteControl
{
public:
    SummingMuteControl (LocalProperty<double>& sampleRate, double rampSeconds);

    /** target += gain * source, by the level state (audio thread). */
    void addTo (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& target) noexcept;

    LocalProperty<bool> mute { true };   // true stops the contribution
    DezipperControl ramp;
    /** 0 silent, 1 adding at unity, 2 ramping: exchanged by the mute handler (message thread) and by
        the end of a ramp (audio thread). */
    std::atomic<std::int32_t> levelState { DezipperControl::silent };

private:
    sigslot::scoped_connection muteConnection;

    JUCE_DECLARE_NON_COPYABLE (SummingMuteControl)
};
