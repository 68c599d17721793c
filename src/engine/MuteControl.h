#pragma once

#include "DezipperControl.h"

#include <atomic>

/** A smoothed mute copied from one buffer into another: the mute stage of a StereoChannelStrip.
    mute and rampTime are set on the message thread; process runs on the audio thread. */
class MuteControl
{
public:
    /** The four states of a fading mute (InPlaceMuteControl announces them). */
    enum State : std::int32_t
    {
        FadingOut = 0,   // ramp moving to gain 0
        Off = 1,         // muted, output silent
        FadingIn = 2,    // ramp moving to gain 1
        On = 3           // passing at gain 1, no work
    };

    /** rampSeconds: the switch time; the ramp comes within 0.1 % of a new target after about that. */
    MuteControl (LocalProperty<double>& sampleRate, double rampSeconds);

    /** Copies source into destination through the mute (audio thread). */
    void process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination) noexcept;

    LocalProperty<bool> mute { false };       // true silences the output
    LocalProperty<double> rampTime;           // seconds; a change re-times the ramp
    DezipperControl ramp;
    /** Written by the mute handler (message thread) and the end of a ramp (audio thread). */
    std::atomic<std::int32_t> levelState { DezipperControl::steady };

private:
    sigslot::scoped_connection muteConnection, rampTimeConnection;

    JUCE_DECLARE_NON_COPYABLE (MuteControl)
};
