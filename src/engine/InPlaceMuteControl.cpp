/*
 * A change of mute retargets the ramp and picks the next state, whose handler publishes it to
 * audioState. process then clears, passes or ramps the buffer accordingly, and the block in which
 * a fade finishes moves the state on to On or Off.
 */
#include "InPlaceMuteControl.h"

InPlaceMuteControl::InPlaceMuteControl (LocalProperty<double>& sampleRate, double switchSeconds)
    : ramp (sampleRate, 1.0f)
{
    ramp.setRampTime (switchSeconds / 6.9);

    muteConnection = mute.changed.connect ([this] (bool m) { onMuteChanged (m); });
    stateConnection = state.changed.connect ([this] (MuteControl::State s) {
        if (s >= MuteControl::FadingOut && s <= MuteControl::On)
            audioState.exchange (s);
    });

    // Listeners attached later start in step from the present value; this one hears it now.
    state.notify();
}

void InPlaceMuteControl::onMuteChanged (bool m)
{
    const float b = m ? 0.0f : 1.0f;
    // Read before retarget replaces it. The old and new targets choose the state: 1 to 0 fades
    // out, anything else to 1 fades in, and an unchanged target stays On or Off.
    const float a = ramp.audioTarget();

    ramp.retarget (b);

    MuteControl::State next;
    if (a != 1.0f)
        next = b == 1.0f ? MuteControl::FadingIn : MuteControl::Off;
    else
        next = b == 1.0f ? MuteControl::On : MuteControl::FadingOut;

    state.set (next);
}

void InPlaceMuteControl::checkFadeEnd()
{
    if (ramp.isFinished())
        state.set (ramp.audioTarget() != 0.0f ? MuteControl::On : MuteControl::Off);
}

void InPlaceMuteControl::process (juce::AudioBuffer<float>& buffer) noexcept
{
    switch (audioState.load())
    {
        case MuteControl::Off:
            buffer.clear();
            break;

        case MuteControl::On:
            break;

        default:
            ramp.rampInPlace (buffer);
            // After a finished fade-out the next block is cleared outright rather than multiplied
            // by a tiny gain.
            checkFadeEnd();
            break;
    }
}
