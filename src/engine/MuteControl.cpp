#include "MuteControl.h"

MuteControl::MuteControl (LocalProperty<double>& sampleRate, double rampSeconds)
    : rampTime (rampSeconds), ramp (sampleRate, 1.0f)
{
    ramp.setRampTime (rampSeconds / 6.9);

    muteConnection = mute.changed.connect ([this] (bool m) {
        ramp.retarget (m ? 0.0f : 1.0f);
        levelState.exchange (DezipperControl::ramping);
    });
    rampTimeConnection = rampTime.changed.connect ([this] (double x) { ramp.setRampTime (x / 6.9); });
}

void MuteControl::process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination) noexcept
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
            const int n = std::min (destination.getNumSamples(), source.getNumSamples());
            if (destination.getNumChannels() >= 2 && source.getNumChannels() >= 2)
                for (int c = 0; c < 2; ++c)
                    destination.copyFrom (c, 0, source, c, 0, n);
            break;
        }
    }
}
