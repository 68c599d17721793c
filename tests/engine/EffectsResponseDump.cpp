// Writes what the independent checks in check_effect_responses.py compare: filter designs for fixed
// and random (rate, f0) pairs, the 4 kHz low-pass measured with sines, the echo's impulse response and
// the pitch effects' output for a 440 Hz sine. usage: mixora_effects_response_dump FOLDER

#include <engine/DelayAudioProcessor.h>
#include <engine/PitchShiftAudioProcessor.h>
#include <engine/StereoLowpass.h>
#include <engine/VoiceDisguiseAudioProcessor.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;

void writeCoefficients (std::FILE* f, const char* kind, float fs, float f0, const BiquadCoefficients& k)
{
    // Nine significant digits are enough to read back the exact float, so the reader compares the
    // coefficients in use and not rounded ones.
    std::fprintf (f, "%s %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", kind, fs, f0, k.b0, k.b1, k.b2, k.a1, k.a2);
}

// Raw 32-bit floats in the machine's byte order with no header; the reader has to know the type
// and the rate.
void writeSamples (const juce::File& file, const std::vector<float>& samples)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
    out.write (reinterpret_cast<const char*> (samples.data()), (std::streamsize) (samples.size() * sizeof (float)));
}

/** Runs blocks through p (input from gen) and collects the left output. */
template <typename Gen>
std::vector<float> render (EffectProcessor& p, int samples, Gen gen)
{
    std::vector<float> out;
    juce::MidiBuffer midi;
    // Works in whole blocks, so the result is rounded up to a multiple of 480: 34572 requested
    // samples take 73 blocks and return 35040. gen sees a running index that starts at 0 again
    // with each call.
    for (int done = 0; done < samples; done += block)
    {
        juce::AudioBuffer<float> b (2, block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                b.setSample (c, i, gen (done + i));
        p.processBlock (b, midi);
        out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + block);
    }
    return out;
}

// One second of silence, 100 blocks; the output is dropped and only the effect's inner state moves
// on.
void settle (EffectProcessor& p)
{
    render (p, 48000, [] (int) { return 0.0f; });
}

float sine (float hz, int n)
{
    // The product runs from left to right in double, so the phase stays accurate for large n; a
    // float phase would drift audibly over seconds.
    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * n / rate);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const juce::File folder (argv[1]);

    // designs
    if (auto* f = std::fopen (folder.getChildFile ("designs.txt").getFullPathName().toRawUTF8(), "w"))
    {
        BiquadCoefficients k;
        designLowPass (48000.0f, 4000.0f, 0.7071f, k);
        writeCoefficients (f, "lp", 48000.0f, 4000.0f, k);
        designHighPass (48000.0f, 140.0f, 0.7071f, k);
        writeCoefficients (f, "hp", 48000.0f, 140.0f, k);

        // A fixed seed gives the same pairs on each run with the same standard library. The pairs
        // are written beside the coefficients, so the reader need not reproduce them.
        std::mt19937 engine (4);
        std::uniform_real_distribution<float> fsDist (8000.0f, 192000.0f), part (0.0005f, 0.45f);
        for (int i = 0; i < 200; ++i)
        {
            // Of the 200 rounds 50 use 48 kHz, 50 use 44.1 kHz and 100 draw a rate. f0 is a share
            // of the rate and stays below half of it: at 48 kHz it lies between 24 Hz and 21.6
            // kHz.
            const float fs = i % 4 == 0 ? 48000.0f : (i % 4 == 1 ? 44100.0f : fsDist (engine));
            const float f0 = fs * part (engine);
            designLowPass (fs, f0, 0.7071f, k);
            writeCoefficients (f, "lp", fs, f0, k);
            designHighPass (fs, f0, 0.7071f, k);
            writeCoefficients (f, "hp", fs, f0, k);
        }
        std::fclose (f);
    }

    // the 4 kHz low-pass, measured with sines at 1, 4 and 8 kHz
    if (auto* f = std::fopen (folder.getChildFile ("lowpass.txt").getFullPathName().toRawUTF8(), "w"))
    {
        for (float hz : { 1000.0f, 4000.0f, 8000.0f })
        {
            // A new filter for each frequency, so no history from the previous sine leaks into the
            // measurement.
            StereoLowpass lp;
            lp.prepareToPlay (rate, block);
            const auto y = render (lp, 96000, [hz] (int n) { return sine (hz, n); });
            double in = 0.0, out = 0.0;
            // Leaves out the first second, where start-up and the filter's transient would distort
            // the sums. The second that is measured holds whole cycles of all three sines, so the
            // energy ratio does not depend on phase.
            for (int n = 48000; n < 96000; ++n)
            {
                in += (double) sine (hz, n) * sine (hz, n);
                out += (double) y[(size_t) n] * y[(size_t) n];
            }
            writeCoefficients (f, "lp", 48000.0f, 4000.0f, lp.band().coefficients);
            std::fprintf (f, "gain %.9g %.9g\n", hz, 10.0 * std::log10 (out / in));
        }
        std::fclose (f);
    }

    // the echo at the pad defaults
    {
        PadEchoParams s;
        s.enabled.set (true);
        DelayAudioProcessor echo (s);
        echo.prepareToPlay (rate, block);
        // Lets start-up ramps end before the impulse arrives; render restarts its index, so the
        // impulse is sample 0 of the file.
        settle (echo);
        writeSamples (folder.getChildFile ("echo.f32"), render (echo, 3 * 9924 + 4800, [] (int n) { return n == 0 ? 1.0f : 0.0f; }));
        if (auto* f = std::fopen (folder.getChildFile ("echo.txt").getFullPathName().toRawUTF8(), "w"))
        {
            // The frequencies here are labels typed by hand, while the coefficients come from the
            // running echo. If the echo's cut-offs change, these numbers have to follow.
            writeCoefficients (f, "hp", 48000.0f, 140.0f, echo.lowCut.band().coefficients);
            writeCoefficients (f, "lp", 48000.0f, 5750.0f, echo.highCut.band().coefficients);
            std::fprintf (f, "delay %.9g\nfeedback %.9g\nmix %.9g\n", echo.delayInSamples(), echo.feedbackGain(), echo.mixGain());
            std::fclose (f);
        }
    }

    // the pitch shift at +12 and the voice disguise, on a 440 Hz sine
    {
        PadPitchShiftParams s;
        s.enabled.set (true);
        s.semitones.set (12.0f);
        PitchShiftAudioProcessor p (s);
        p.prepareToPlay (rate, block);
        // Not settled first, unlike the echo, so the file starts with the effect's start-up.
        // 144000 samples are exactly 300 blocks, and nothing is rounded up.
        writeSamples (folder.getChildFile ("pitch.f32"), render (p, 3 * 48000, [] (int n) { return sine (440.0f, n); }));
    }
    {
        PadVoiceDisguiseParams s;
        s.enabled.set (true);
        VoiceDisguiseAudioProcessor p (s);
        p.prepareToPlay (rate, block);
        writeSamples (folder.getChildFile ("disguise.f32"), render (p, 3 * 48000, [] (int n) { return sine (440.0f, n); }));
    }
    return 0;
}
