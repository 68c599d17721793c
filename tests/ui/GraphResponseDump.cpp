// Writes the magnitudes the processing graphs draw, for check_graph_responses.py to compare with
// scipy: the equaliser's bell (5000 Hz, -10 dB, Q 1.7, the de-esser's cut at ratio 10) and the
// high-pass at 100 Hz with slopes of 6 and 24 dB per octave, at 64 log-spaced frequencies from 20 Hz
// to 22 kHz. Each line: kind, frequency, magnitude. usage: mixora_graph_response_dump

#include <ui/processing/EqGraph.h>
#include <ui/processing/HighPassGraph.h>

#include <cmath>
#include <cstdio>

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    EqGraph eq (juce::Colour (0xffbdff00));
    eq.midFrequency.set (5000.0f);
    eq.midQ.set (1.7f);
    eq.midGain.set (-10.0f);
    eq.midOn.set (true);

    HighPassGraph highPass (juce::Colour (0xffbdff00));
    highPass.frequency.set (100.0f);

    for (int i = 0; i < 64; ++i)
    {
        const auto f = 20.0f * std::pow (1100.0f, (float) i / 63.0f);
        std::printf ("peaking %.9g %.9g\n", (double) f, (double) eq.responseAt (f));

        highPass.slope.set (6.0f);
        std::printf ("highpass6 %.9g %.9g\n", (double) f, (double) highPass.responseAt (f));
        highPass.slope.set (24.0f);
        std::printf ("highpass24 %.9g %.9g\n", (double) f, (double) highPass.responseAt (f));
    }

    return 0;
}
