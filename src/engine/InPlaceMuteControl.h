#pragma once

#include "MuteControl.h"

/** A mute that fades in and out in place, with the four states of MuteControl::State.

    mute, the ramp in place and the fade-end check all belong to one thread: the check sets the state
    property, which the mute handler also sets. The mix-minus outputs drive theirs only from the audio
    thread. The state property's own handler only publishes audioState. */
class InPlaceMuteControl
{
public:
    InPlaceMuteControl (LocalProperty<double>& sampleRate, double switchSeconds);

    /** By audioState: Off clears buffer, On leaves it, a fade ramps it in place and checks its end. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    /** When the ramp has finished, state becomes On (target not 0) or Off. */
    void checkFadeEnd();

    LocalProperty<bool> mute { false };
    LocalProperty<MuteControl::State> state { MuteControl::On };
    DezipperControl ramp;
    /** The audio thread's copy of state, written by state's handler with an atomic exchange. */
    std::atomic<std::int32_t> audioState { MuteControl::On };

private:
    void onMuteChanged (bool m);

    sigslot::scoped_connection muteConnection, stateConnection;

    JUCE_DECLARE_NON_COPYABLE (InPlaceMuteControl)
};
