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
    switch (levelState.load())
    {
        case DezipperControl::ramping:
            ramp.rampCopy (source, destination);
            if (ramp.isFinished())
                levelState.exchange (ramp.settledState());
            break;

        case DezipperControl::silent:
            destination.clear();
            break;

        default:
        {
            // The level copies its source whatever the source's flag says.
            const int n = std::min (destination.getNumSamples(), source.getNumSamples());
            if (destination.getNumChannels() >= 2 && source.getNumChannels() >= 2)
                for (int c = 0; c < 2; ++c)
                    destination.copyFrom (c, 0, source.getReadPointer (c), n, ramp.target.value);
            break;
        }
    }
}
