/*
 * Level and mute changes become one gain target, and the level state tells each block whether to
 * clear, ramp or scale; a finished ramp settles the state again.
 */
#include "StereoLevelControl.h"

StereoLevelControl::StereoLevelControl (LocalProperty<double>& sampleRate, double switchSeconds)
    : ramp (sampleRate, 1.0f)
{
    ramp.setRampTime (switchSeconds / 6.9);

    levelConnection = level.changed.connect ([this] (float) { retarget(); });
    muteConnection = mute.changed.connect ([this] (bool) { retarget(); });
}

void StereoLevelControl::retarget()
{
    // Mute wins over the level: 0.5 while muted gives 0, and so does 0.0005 unmuted.
    const float g = mute.value || level.value <= 0.001f ? 0.0f : level.value;
    ramp.retarget (g);
    // Set after the target, so a block that sees ramping finds the new target in place.
    levelState.exchange (DezipperControl::ramping);
}

void StereoLevelControl::process (juce::AudioBuffer<float>& buffer) noexcept
{
    switch (levelState.load())
    {
        case DezipperControl::silent:
            buffer.clear();
            break;

        case DezipperControl::ramping:
            ramp.rampInPlace (buffer);
            if (ramp.isFinished())
                levelState.exchange (ramp.settledState());
            break;

        default:
            DezipperControl::scaleStereo (buffer, ramp.audioTarget());
            break;
    }
}
