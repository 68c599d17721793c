#include "PitchShiftAudioProcessor.h"

PitchShiftAudioProcessor::PitchShiftAudioProcessor (PadPitchShiftParams& settings)
    : FxBase ("Pitch Shifter"), enabledRelay (settings.enabled), semitonesRelay (settings.semitones)
{
    addFxParameter ("Semitones", [this] (float p) { shifter.semitones.store (p * 24.0f - 12.0f); });

    followEnabled (enabledRelay);
    semitonesRelay.signal.connect ([this] (float s) { parameter (1).setValue (semitonesParameterFor (s)); });

    // The stretcher's pitch changes on the message thread (a new pitch allocates inside it).
    shifter.setPitch (semitonesParameterFor (settings.semitones.value) * 24.0f - 12.0f);
    pitchConnection = settings.semitones.changed.connect ([this] (float s) { shifter.setPitch (semitonesParameterFor (s) * 24.0f - 12.0f); });
}

float PitchShiftAudioProcessor::semitonesParameterFor (float semitones) noexcept
{
    return clampSetting ((semitones + 12.0f) / 24.0f, 0.0f, 1.0f);
}

void PitchShiftAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setPlayConfigDetails (2, 2, sampleRate, maximumExpectedSamplesPerBlock);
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
    applyPendingSettings();
    applySwitchChanges();
    dispatch (buffer);
}

void PitchShiftAudioProcessor::setBypassMode (BypassMode m)
{
    audioBypassMode.store ((int) m);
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

    if (shifter.tryClearAndPrime())
        resetPending = false;
}
