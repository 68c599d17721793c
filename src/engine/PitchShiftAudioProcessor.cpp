/*
 * Runs the left input through a pitch shifter into a mono scratch buffer, then writes or
 * crossfades that into both outputs. A changed pitch takes two paths: the settings' signal readies
 * the stand-by stretcher at once, while the relay keeps the value until a block drains it into the
 * parameter. Both paths turn semitones into a parameter value and back with the same arithmetic,
 * because the shifter changes over only when the two floats are exactly equal.
 */
#include "PitchShiftAudioProcessor.h"

PitchShiftAudioProcessor::PitchShiftAudioProcessor (PadPitchShiftParams& settings)
    : FxBase ("Pitch Shifter"), enabledRelay (settings.enabled), semitonesRelay (settings.semitones)
{
    addFxParameter ("Semitones", [this] (float p) {
        const float s = p * 24.0f - 12.0f;
        shifter.semitones.store (s);
        // Set before processing starts: the stand-by is readied here. Set by the relay in a block:
        // the settings' change readied it already, on the message thread.
        if (! inBlock.load (std::memory_order_relaxed))
            shifter.prepare (s);
    });

    followEnabled (enabledRelay);
    semitonesRelay.signal.connect ([this] (float s) { parameter (1).setValue (semitonesParameterFor (s)); });

    // A new pitch allocates inside the stretcher: the message thread readies the stand-by, and the
    // first block that asks for the pitch changes over to it.
    const float initial = semitonesParameterFor (settings.semitones.value) * 24.0f - 12.0f;
    shifter.setPitch (initial);
    shifter.semitones.store (initial);
    pitchConnection = settings.semitones.changed.connect ([this] (float s) { shifter.prepare (semitonesParameterFor (s) * 24.0f - 12.0f); });
}

float PitchShiftAudioProcessor::semitonesParameterFor (float semitones) noexcept
{
    // -12 gives 0, 0 gives 0.5 and +12 gives 1; anything beyond is held at the ends.
    return clampSetting ((semitones + 12.0f) / 24.0f, 0.0f, 1.0f);
}

void PitchShiftAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setPlayConfigDetails (2, 2, sampleRate, maximumExpectedSamplesPerBlock);
    // shift handles no more samples than this holds, so a block longer than announced is shifted
    // only in part.
    scratch.setSize (1, maximumExpectedSamplesPerBlock);
    scratch.clear();
    shifter.warmUp (maximumExpectedSamplesPerBlock);
    setSampleRate (sampleRate);
    setBlockSize (maximumExpectedSamplesPerBlock);
}

void PitchShiftAudioProcessor::applyPendingSettings()
{
    enabledRelay.drain();
    semitonesRelay.drain();
}

void PitchShiftAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Raised before the drain, because the relay sets the parameter inside it and readying the
    // stand-by there could allocate or wait.
    inBlock.store (true, std::memory_order_relaxed);
    applyPendingSettings();
    applySwitchChanges();
    dispatch (buffer);
    inBlock.store (false, std::memory_order_relaxed);
}

void PitchShiftAudioProcessor::setBypassMode (BypassMode m)
{
    audioBypassMode.store ((int) m);
    // Only noted here: the first bypassed block does the clearing, so blocks crossfaded before it
    // still have the stretcher's contents.
    if (m == Bypassed)
        resetPending = true;
}

int PitchShiftAudioProcessor::shift (juce::AudioBuffer<float>& buffer)
{
    const int n = std::min (buffer.getNumSamples(), scratch.getNumSamples());
    if (buffer.getNumChannels() < 2 || n == 0)
        return 0;

    shifter.process (buffer.getReadPointer (0), scratch.getWritePointer (0), n);
    return n;
}

void PitchShiftAudioProcessor::processFull (juce::AudioBuffer<float>& buffer)
{
    const int n = shift (buffer);
    writeMonoToBoth (buffer, scratch, n);
}

void PitchShiftAudioProcessor::processCrossfade (juce::AudioBuffer<float>& buffer)
{
    const int n = shift (buffer);
    crossfadeMonoIntoBoth (buffer, scratch, n);
}

void PitchShiftAudioProcessor::processBypassed (juce::AudioBuffer<float>&)
{
    if (! resetPending)
        return;

    shifter.clearAndPrime();
    resetPending = false;
}
