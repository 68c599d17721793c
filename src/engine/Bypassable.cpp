/*
 * Turns delivered switch changes into one ramp target and one mode, and picks each block's handler
 * from that mode. updateBypass enters Crossfading; settleBypass later leaves it for Processing or
 * Bypassed. A crossfading handler must therefore step the ramp and then call settleBypass, or the
 * mode stays where it is.
 */
#include "Bypassable.h"

#include <cmath>

LocalProperty<double>& fxSampleRate()
{
    static LocalProperty<double> rate { 48000.0 };
    return rate;
}

Bypassable::Bypassable()
    : bypassRamp (&fxSampleRate(), 1.0f)
{
    bypassedRelay.signal.connect ([this] (bool v) { audioBypassed = v; updateBypass(); });
    chainBypassedRelay.signal.connect ([this] (bool v) { audioChainBypassed = v; updateBypass(); });
    bypassMode.changed.connect ([this] (BypassMode m) { setBypassMode (m); });
    // Brings audioBypassMode into line with bypassMode. During construction the virtual call
    // reaches this class's setBypassMode, not an override.
    bypassMode.notify();
}

void Bypassable::setBypassMode (BypassMode m)
{
    audioBypassMode.store ((int) m);
}

void Bypassable::updateBypass()
{
    const float t = isSwitchedOff() ? 1.0f : 0.0f;

    if (bypassRamp.target.value != t)
        bypassRamp.target.set (t);

    // A switch flipped during a crossfade moves only the target; the fade already running carries
    // on towards it.
    if (bypassMode.value == Crossfading)
        return;

    bypassMode.set (Crossfading);
}

void Bypassable::settleBypass()
{
    const float t = bypassRamp.audioTarget();

    if (std::abs (t - bypassRamp.current) > 0.001f)
        return;

    // The exact comparisons work because updateBypass sets no target other than 0 and 1.
    if (t == 1.0f && bypassMode.value != Bypassed)
        bypassMode.set (Bypassed);
    else if (t == 0.0f && bypassMode.value != Processing)
        bypassMode.set (Processing);
}

void Bypassable::applySwitchChanges()
{
    bypassedRelay.drain();
    chainBypassedRelay.drain();
}

void Bypassable::dispatch (juce::AudioBuffer<float>& buffer)
{
    switch (audioBypassMode.load())
    {
        case Processing:  processFull (buffer); break;
        case Crossfading: processCrossfade (buffer); break;
        default:          processBypassed (buffer); break;
    }
}

void Bypassable::writeMonoToBoth (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& wet, int n)
{
    for (int c = 0; c < 2 && n > 0; ++c)
        buffer.copyFrom (c, 0, wet, 0, 0, n);
}

void Bypassable::crossfadeMonoIntoBoth (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& wet, int n)
{
    if (n > 0)
    {
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        const float* s = wet.getReadPointer (0);

        for (int i = 0; i < n; ++i)
        {
            // One step per sample serves both channels: g = 0.25 keeps a quarter of the dry sample
            // and adds three quarters of the wet one.
            const float g = bypassRamp.step();
            left[i] = g * left[i] + (1.0f - g) * s[i];
            right[i] = g * right[i] + (1.0f - g) * s[i];
        }
    }
    settleBypass();
}
