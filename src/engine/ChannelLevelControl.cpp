/*
 * Copies audio at a smoothed gain: a gain change first retargets the ramp, then marks the level as
 * ramping, and process hands that state to the ramp.
 */
#include "ChannelLevelControl.h"

ChannelLevelControl::ChannelLevelControl (LocalProperty<double>& sampleRate, double rampSeconds)
    : ramp (sampleRate, 1.0f)
{
    ramp.setRampTime (rampSeconds / 6.9);

    gainConnection = gain.changed.connect ([this] (float g) {
        ramp.retarget (g <= 0.001f ? 0.0f : g);
        levelState.exchange (DezipperControl::ramping);
    });
}

void ChannelLevelControl::process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination) noexcept
{
    ramp.copyByState (source, destination, levelState);
}
