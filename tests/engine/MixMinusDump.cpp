// Writes what check_mix_minus.py measures: a mix of input A (1 kHz) and input B (440 Hz) with A taken
// out by a mix-minus output, at a steady level ("steady.wav"), after a ramp of A's send level has ended
// ("ramped.wav"), and with A's subtraction off ("control.wav"). usage: mixora_mix_minus_dump FOLDER
#include "MixerRig.h"

#include <engine/Mix.h>
#include <engine/MixMinusStereo.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

using namespace mixer_test;

namespace
{
struct Dump : MixerRig
{
    Dump() : MixerRig ({ 1, 2 })
    {
        signal = [] (int c, int i) {
            if (c == 2 || c == 3)
                return sine (1000.0, i, 0.4f);
            return c == 4 || c == 5 ? sine (440.0, i, 0.4f) : 0.0f;
        };
        input (1).subtractInMixMinus.set (true);
        input (1).level.set (0.8f);
        mix.getStrip (ch (1))->level.set (0.7f);
        mix.getStrip (ch (2))->level.set (0.5f);
    }

    /** Renders `seconds` of the mix-minus output and returns it, both channels. */
    juce::AudioBuffer<float> render (double seconds)
    {
        const int blocks = (int) (seconds * rate) / block;
        juce::AudioBuffer<float> all (2, blocks * block);
        for (int k = 0; k < blocks; ++k)
        {
            processInputs();
            mix.process (block);
            minus.processMix (mix, ch (1), output, block);
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, k * block, output, c, 0, block);
        }
        return all;
    }

    Mix mix { params, scratchBuffer, inputs };
    MixMinusStereo minus { params, silenceBuffer };
    juce::AudioBuffer<float> output { 2, block };
};

bool write (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const juce::File folder { juce::String (argv[1]) };

    Dump steady;
    steady.render (0.5);
    const bool a = write (folder.getChildFile ("steady.wav"), steady.render (1.0));

    steady.mix.getStrip (ch (1))->level.set (0.3f);
    steady.render (0.1);   // the send level's 20 ms ramp and the subtracted copy's have ended
    const bool b = write (folder.getChildFile ("ramped.wav"), steady.render (1.0));

    Dump control;
    control.input (1).subtractInMixMinus.set (false);
    control.render (0.5);
    const bool c = write (folder.getChildFile ("control.wav"), control.render (1.0));

    return a && b && c ? 0 : 1;
}
