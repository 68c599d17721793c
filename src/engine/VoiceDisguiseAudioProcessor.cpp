/*
 * Shifts the left channel into a mono scratch buffer, runs the comb over it there, and then writes
 * or crossfades that buffer into both outputs. prepareToPlay has to come first: it sizes the
 * scratch and the delay line, and until then core yields no samples. The comb's write position
 * carries over between blocks, which keeps its echoes continuous.
 */
#include "VoiceDisguiseAudioProcessor.h"

#include <cmath>

VoiceDisguiseAudioProcessor::VoiceDisguiseAudioProcessor (PadVoiceDisguiseParams& settings)
    : FxBase ("Voice Disguise"), enabledRelay (settings.enabled)
{
    addFxParameter ("Semitones", [] (float) {});
    followEnabled (enabledRelay);
}

void VoiceDisguiseAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setPlayConfigDetails (2, 2, sampleRate, maximumExpectedSamplesPerBlock);
    shifter.semitones.store (-7.0f);
    shifter.setPitch (-7.0f);
    scratch.setSize (1, maximumExpectedSamplesPerBlock);
    scratch.clear();
    // The line holds one second and is read 100 ms back: at 48000 Hz, length is 48000 and delay
    // 4800.
    length = (int) std::trunc (sampleRate);
    delay = (int) std::trunc (sampleRate * 0.1);
    delayBuffer.setSize (2, std::max (1, length));
    delayBuffer.clear();
    writeIndex = 0;
    shifter.warmUp (maximumExpectedSamplesPerBlock);
    setSampleRate (sampleRate);
    setBlockSize (maximumExpectedSamplesPerBlock);
}

void VoiceDisguiseAudioProcessor::applyPendingSettings()
{
    enabledRelay.drain();
}

void VoiceDisguiseAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    applyPendingSettings();
    applySwitchChanges();
    dispatch (buffer);
}

void VoiceDisguiseAudioProcessor::applyComb (float* data, int n) noexcept
{
    if (length <= 0)
        return;

    float* line = delayBuffer.getWritePointer (0);
    int w = writeIndex;
    // Adding length first keeps the remainder from going negative: with length 48000, delay 4800
    // and w at 0, r is 43200.
    int r = (length + w - delay) % length;
    for (int i = 0; i < n; ++i)
    {
        const float x = data[i];
        const float g = line[r];
        data[i] = x + 0.2f * (g - x);
        // Only a fifth of the echo is fed back, so it dies away: a single 1 comes out as 0.8, then
        // 0.2 after 100 ms and 0.04 after 200 ms.
        line[w] = x + 0.2f * g;
        if (++w == length)
            w = 0;
        if (++r == length)
            r = 0;
    }
    writeIndex = w;
}

int VoiceDisguiseAudioProcessor::core (juce::AudioBuffer<float>& buffer)
{
    // A block longer than the prepared size is processed only up to the scratch's length.
    const int n = std::min (buffer.getNumSamples(), scratch.getNumSamples());
    if (buffer.getNumChannels() < 2 || n == 0)
        return 0;

    float* s = scratch.getWritePointer (0);
    shifter.process (buffer.getReadPointer (0), s, n);
    applyComb (s, n);
    return n;
}

void VoiceDisguiseAudioProcessor::processFull (juce::AudioBuffer<float>& buffer)
{
    const int n = core (buffer);
    writeMonoToBoth (buffer, scratch, n);
}

void VoiceDisguiseAudioProcessor::processCrossfade (juce::AudioBuffer<float>& buffer)
{
    // core leaves the buffer untouched, so the dry signal is still there for the crossfade.
    const int n = core (buffer);
    crossfadeMonoIntoBoth (buffer, scratch, n);
}
