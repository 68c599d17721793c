/*
 * Adds a source into a target under a mute that fades. The mute handler sets a new ramp target and
 * marks the state as ramping; the audio side runs the ramp and then settles to silent or to a
 * plain add.
 */
#include "SummingMuteControl.h"

SummingMuteControl::SummingMuteControl (LocalProperty<double>& sampleRate, double rampSeconds)
    : ramp (sampleRate, 0.0f)
{
    ramp.setRampTime (rampSeconds / 6.9);

    muteConnection = mute.changed.connect ([this] (bool m) {
        ramp.retarget (m ? 0.0f : 1.0f);
        levelState.exchange (DezipperControl::ramping);
    });
}

void SummingMuteControl::addTo (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& target) noexcept
{
    // Both channels are addressed directly below, so a mono or empty buffer contributes nothing.
    if (source.getNumChannels() < 2 || target.getNumChannels() < 2)
        return;

    const int n = std::min (target.getNumSamples(), source.getNumSamples());

    switch (levelState.load())
    {
        case DezipperControl::ramping:
        {
            auto* const* out = target.getArrayOfWritePointers();
            ramp.rampAdd (source.getReadPointer (0), source.getReadPointer (1), out[0], out[1], n);
            if (ramp.isFinished())
                levelState.exchange (ramp.settledState());
            break;
        }

        case DezipperControl::steady:
            for (int ch = 0; ch < 2; ++ch)
                target.addFrom (ch, 0, source, ch, 0, n);
            break;

        // Silent: the target keeps what other sources have already added to it.
        default:
            break;
    }
}
