// The whole mixer render over the test rig's two microphones and three virtual inputs, every strip of
// the nine mixes at unity and the recorder counting blocks, against the same number of stereo
// gain-and-sum passes done with juce::dsp::Gain: the ratio says what the render's routing, meters and
// output stages cost beyond the plain arithmetic of its strips. Blocks of the rig's size (its low
// latency: 480 frames at 48 kHz).

#include <engine/MixerFixture.h>

#include <juce_dsp/juce_dsp.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
int stripCount (Mixer& mixer)
{
    int n = 0;
    for (int m = 0; m <= 8; ++m)
        n += (int) mixer.getMix (static_cast<MixTypeMixora> (m))->strips.size();
    return n;
}

void mixerRender (benchmark::State& state)
{
    mixer_test::MixerFixture rig;
    rig.renderBlocks (10);   // the pointers of the last block stay in place for the timed renders

    state.counters["strips"] = stripCount (*rig.mixer);
    state.counters["frames"] = rig.block;
    benchsupport::timeBlocks (state, "MixerRender", benchsupport::Side::ours,
                              [&] { rig.mixer->render (rig.inputs.data(), rig.outputs.data(), rig.block); });
}

void gainAndSumReference (benchmark::State& state)
{
    mixer_test::MixerFixture rig;   // only for the number of strips and the block size
    const int strips = stripCount (*rig.mixer);
    const int frames = rig.block;

    juce::dsp::ProcessSpec spec { 48000.0, (juce::uint32) frames, 2 };
    juce::dsp::Gain<float> gain;
    gain.prepare (spec);
    gain.setGainLinear (0.5f);
    const auto source = benchsupport::noiseBlock (frames);
    juce::AudioBuffer<float> work (2, frames), bus (2, frames);

    state.counters["strips"] = strips;
    state.counters["frames"] = frames;
    benchsupport::timeBlocks (state, "MixerRender", benchsupport::Side::reference, [&] {
        bus.clear();
        for (int s = 0; s < strips; ++s)
        {
            work.makeCopyOf (source, true);
            juce::dsp::AudioBlock<float> block (work);
            gain.process (juce::dsp::ProcessContextReplacing<float> (block));
            for (int c = 0; c < 2; ++c)
                bus.addFrom (c, 0, work, c, 0, frames);
        }
        benchmark::DoNotOptimize (bus.getReadPointer (0));
    });
}
} // namespace

BENCHMARK (mixerRender)->Name ("MixerRender/Ours");
BENCHMARK (gainAndSumReference)->Name ("MixerRender/JuceGainAndSum");
