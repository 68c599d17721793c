/*
 * Fades a source buffer into a destination; changed settings reach the audio thread through the
 * ramp's target and levelState.
 */
#include "MuteControl.h"

MuteControl::MuteControl (LocalProperty<double>& sampleRate, double rampSeconds)
    : rampTime (rampSeconds), ramp (sampleRate, 1.0f)
{
    // By the ramp's 0.1 % rule one switch lasts 6.9 time constants: e^-6.9 is about 0.001.
    ramp.setRampTime (rampSeconds / 6.9);

    muteConnection = mute.changed.connect ([this] (bool m) {
        ramp.retarget (m ? 0.0f : 1.0f);
        levelState.exchange (DezipperControl::ramping);
    });
    rampTimeConnection = rampTime.changed.connect ([this] (double x) { ramp.setRampTime (x / 6.9); });
}

void MuteControl::process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination) noexcept
{
    ramp.copyByState (source, destination, levelState);
}
