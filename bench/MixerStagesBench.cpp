// One 240-frame stereo block at 48 kHz through the mixer's stages, each beside the same work done with
// JUCE in the same run: a level stage with a running ramp against juce::dsp::Gain ramping over the same
// time, a settled one against AudioBuffer::applyGain, and a stereo strip, a bus summing fourteen strips
// and a mix-minus output against the same copies and sums written with FloatVectorOperations. Counters
// "mean_ns", "p99_ns" and "max_ns" per block, and "vs_reference" (ours over theirs) on the second of a pair.
#include <engine/InputChannelStrip.h>
#include <engine/Mix.h>
#include <engine/MixMinusStereo.h>
#include <engine/StereoDucker.h>
#include <engine/StereoLevelControl.h>

#include <juce_dsp/juce_dsp.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
using benchsupport::timeBlocks;

// At this rate a 240-frame block lasts 5 ms, so a 0.02 s ramp covers 960 frames, or four blocks.
constexpr double rate = 48000.0;
constexpr int frames = 240;
// Has to equal the number of types listed in Rig's constructor, here thirteen plus one, or the
// hand-written bus would sum a different number of strips from ours.
constexpr int inputCount = 14;

using FVO = juce::FloatVectorOperations;

juce::AudioBuffer<float> noiseBlock (unsigned seed) { return benchsupport::noiseBlock (frames, seed); }

/** The engine's parameters and fourteen input strips (types 0 to 12 and 16) holding noise. */
struct Rig
{
    Rig()
    {
        // Rate and block size are set before the loop below hands params to the strips'
        // constructors.
        params.sampleRate.set (rate);
        params.blockSize.set (frames);
        // An AudioBuffer built from sizes alone holds undefined samples, so silence has to be
        // zeroed explicitly.
        silence.clear();
        envelope.clear();
        for (int i = 0; i < frames; ++i)
            envelope.setSample (0, i, 1.0f);

        // Seeds run from 1 to 14 in list order, the same ones Bus_VectorOps uses for its inputs.
        unsigned seed = 1;
        for (int t : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16 })
        {
            auto strip = std::make_unique<InputChannelStrip> (params, silence, relay, envelope, ducker);
            // The output and dry buffers start with the same noise, so a reader of either finds a
            // signal rather than zeros.
            strip->outputBuffer.makeCopyOf (noiseBlock (seed++), true);
            strip->dryBuffer.makeCopyOf (strip->outputBuffer, true);
            inputs[static_cast<MixerChannelTypeMixora> (t)] = std::move (strip);
        }
    }

    AudioEngineParams params;
    juce::AudioBuffer<float> silence { 2, frames }, scratch { 2, frames }, envelope { 1, frames };
    LocalProperty<bool> excludeHost { false };
    ParameterRelay<bool> relay { excludeHost };
    GateSettings gate;
    StereoDucker ducker { gate };
    // Declared last, so the strips are destroyed before the buffers, relay and ducker they were
    // constructed with.
    MixBus::InputStrips inputs;
};

/** A mix with every send level at `level`, settled. */
struct SettledMix : Rig
{
    SettledMix()
    {
        // The same 0.5 that stripByHand and MixMinus_VectorOps multiply by; change them together.
        for (auto& entry : mix.strips)
            entry.second->level.set (0.5f);
        // Runs 100 blocks, 0.5 s of audio, so the level change made above is over before anything
        // is timed.
        for (int k = 0; k < 100; ++k)
            mix.process (frames);
    }

    // Being a member of the derived struct, the mix is constructed after Rig's constructor has
    // filled inputs, and destroyed before them.
    Mix mix { params, scratch, inputs };
};

void LevelRamp_Ours (benchmark::State& state)
{
    AudioEngineParams params;
    params.sampleRate.set (rate);
    StereoLevelControl stage (params.sampleRate, 0.02);
    const auto source = noiseBlock (7);
    auto b = source;
    bool high = false;
    timeBlocks (state, "LevelRamp", benchsupport::Side::ours, [&] {
        // Starts each block from the source again, since the stage works in place and its gains
        // would otherwise multiply up from block to block. The reference makes the same copy, so
        // its cost is in both means.
        b.makeCopyOf (source, true);
        high = ! high;
        // The target flips every 5 ms while the ramp needs 20 ms, so it never arrives. The first
        // block heads for 0.8, as in the reference.
        stage.level.set (high ? 0.8f : 0.2f);   // keeps the ramp running
        stage.process (b);
    });
    // Makes the result count as used, so the compiler can't drop the work that produced it.
    benchmark::DoNotOptimize (b.getReadPointer (0));
}

void LevelRamp_JuceGain (benchmark::State& state)
{
    juce::dsp::Gain<float> gain;
    // prepare supplies the sample rate by which the gain turns its ramp time into samples: 0.02 s
    // becomes 960.
    gain.prepare ({ rate, (juce::uint32) frames, 2 });
    gain.setRampDurationSeconds (0.02);
    const auto source = noiseBlock (7);
    auto b = source;
    bool high = false;
    timeBlocks (state, "LevelRamp", benchsupport::Side::reference, [&] {
        b.makeCopyOf (source, true);
        high = ! high;
        gain.setGainLinear (high ? 0.8f : 0.2f);
        // The block only refers to b's channels, so the gain is applied in place, as in our stage.
        juce::dsp::AudioBlock<float> block (b);
        gain.process (juce::dsp::ProcessContextReplacing<float> (block));
    });
    benchmark::DoNotOptimize (b.getReadPointer (0));
}

void LevelSettled_Ours (benchmark::State& state)
{
    AudioEngineParams params;
    params.sampleRate.set (rate);
    StereoLevelControl stage (params.sampleRate, 0.02);
    stage.level.set (0.5f);
    const auto source = noiseBlock (7);
    auto b = source;
    // Ten blocks are 50 ms, longer than the 20 ms ramp, so the level rests at 0.5 when timing
    // starts. They scale b again and again, which doesn't matter because each timed block reloads
    // it.
    for (int k = 0; k < 10; ++k)
        stage.process (b);
    timeBlocks (state, "LevelSettled", benchsupport::Side::ours, [&] {
        b.makeCopyOf (source, true);
        stage.process (b);
    });
    benchmark::DoNotOptimize (b.getReadPointer (0));
}

void LevelSettled_ApplyGain (benchmark::State& state)
{
    const auto source = noiseBlock (7);
    auto b = source;
    timeBlocks (state, "LevelSettled", benchsupport::Side::reference, [&] {
        b.makeCopyOf (source, true);
        // The same factor as the settled level in LevelSettled_Ours, applied without any ramp.
        b.applyGain (0.5f);
    });
    benchmark::DoNotOptimize (b.getReadPointer (0));
}

void StereoStrip_Ours (benchmark::State& state)
{
    SettledMix r;
    auto& strip = *r.mix.getStrip (MixerChannelTypeMixora::mic4);
    // Only this strip's render is timed; the rest of the mix ran just for the settling.
    timeBlocks (state, "StereoStrip", benchsupport::Side::ours, [&] { strip.render (r.scratch); });
    benchmark::DoNotOptimize (strip.outputBuffer.getReadPointer (0));
}

/** A strip's steady work: level copy into the pre-mute buffer, mute copy into the output. */
void stripByHand (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& pre, juce::AudioBuffer<float>& out)
{
    for (int c = 0; c < 2; ++c)
    {
        // The input is only read, so callers can pass the same buffers every block without
        // reloading them. The pre-mute buffer must be written first, because the output is copied
        // from it.
        FVO::copyWithMultiply (pre.getWritePointer (c), in.getReadPointer (c), 0.5f, frames);
        FVO::copy (out.getWritePointer (c), pre.getReadPointer (c), frames);
    }
}

void StereoStrip_VectorOps (benchmark::State& state)
{
    const auto in = noiseBlock (3);
    // Left uncleared, as stripByHand overwrites both buffers in full before reading pre.
    juce::AudioBuffer<float> pre (2, frames), out (2, frames);
    timeBlocks (state, "StereoStrip", benchsupport::Side::reference, [&] { stripByHand (in, pre, out); });
    benchmark::DoNotOptimize (out.getReadPointer (0));
}

void Bus_Ours (benchmark::State& state)
{
    SettledMix r;
    timeBlocks (state, "Bus", benchsupport::Side::ours, [&] { r.mix.process (frames); });
    benchmark::DoNotOptimize (r.mix.bus.getReadPointer (0));
}

void Bus_VectorOps (benchmark::State& state)
{
    std::vector<juce::AudioBuffer<float>> in, pre, out;
    for (int k = 0; k < inputCount; ++k)
    {
        in.push_back (noiseBlock ((unsigned) k + 1));
        pre.emplace_back (2, frames);
        out.emplace_back (2, frames);
    }
    juce::AudioBuffer<float> bus (2, frames);
    timeBlocks (state, "Bus", benchsupport::Side::reference, [&] {
        // All strips are finished before the summing, which reads their output buffers.
        for (int k = 0; k < inputCount; ++k)
            stripByHand (in[(size_t) k], pre[(size_t) k], out[(size_t) k]);
        for (int c = 0; c < 2; ++c)
        {
            float* d = bus.getWritePointer (c);
            // The first strip is copied rather than added, so the bus needs no clearing and the
            // loop below makes thirteen additions per channel.
            FVO::copy (d, out[0].getReadPointer (c), frames);
            for (int k = 1; k < inputCount; ++k)
                FVO::add (d, out[(size_t) k].getReadPointer (c), frames);
        }
    });
    benchmark::DoNotOptimize (bus.getReadPointer (0));
}

void MixMinus_Ours (benchmark::State& state)
{
    SettledMix r;
    for (auto& entry : r.inputs)
        entry.second->subtractInMixMinus.set (true);
    MixMinusStereo minus (r.params, r.silence);
    using T = MixerChannelTypeMixora;
    // Six types besides the mic1 passed to processMix. The reference takes its number of sources
    // from slotCount, not from this list, so both have to stand for the same amount of work.
    minus.extraTypes = { T::mic2, T::mic3, T::mic4, T::hdmi, T::usb2, T::sounds };
    juce::AudioBuffer<float> out (2, frames);
    // Lets the mix-minus settle for 0.5 s as well; the mix was already settled by SettledMix.
    for (int k = 0; k < 100; ++k)
        minus.processMix (r.mix, T::mic1, out, frames);
    timeBlocks (state, "MixMinus", benchsupport::Side::ours, [&] { minus.processMix (r.mix, T::mic1, out, frames); });
    benchmark::DoNotOptimize (out.getReadPointer (0));
}

void MixMinus_VectorOps (benchmark::State& state)
{
    std::vector<juce::AudioBuffer<float>> dry, record;
    for (int k = 0; k < MixMinusStereo::slotCount; ++k)
    {
        dry.push_back (noiseBlock ((unsigned) k + 1));
        record.emplace_back (2, frames);
    }
    const auto bus = noiseBlock (99);
    juce::AudioBuffer<float> sum (2, frames), out (2, frames);
    timeBlocks (state, "MixMinus", benchsupport::Side::reference, [&] {
        for (int c = 0; c < 2; ++c)
        {
            float* s = sum.getWritePointer (c);
            for (int k = 0; k < MixMinusStereo::slotCount; ++k)
            {
                float* r = record[(size_t) k].getWritePointer (c);
                // Each source is scaled into its own record buffer and summed from there, so the
                // dry noise stays intact for the next block.
                FVO::copyWithMultiply (r, dry[(size_t) k].getReadPointer (c), 0.5f, frames);
                if (k == 0)
                    FVO::copy (s, r, frames);
                else
                    FVO::add (s, r, frames);
            }
            // Output is bus minus sum. With two slots at 0.4 and 0.2 and a bus sample of 0.7, the
            // sum is 0.2 + 0.1 = 0.3 and the output 0.4.
            FVO::subtract (out.getWritePointer (c), bus.getReadPointer (c), s, frames);
        }
    });
    benchmark::DoNotOptimize (out.getReadPointer (0));
}
} // namespace

// Benchmarks run in the order registered here, so keep the two of a pair next to each other.
BENCHMARK (LevelRamp_Ours);
BENCHMARK (LevelRamp_JuceGain);
BENCHMARK (LevelSettled_Ours);
BENCHMARK (LevelSettled_ApplyGain);
BENCHMARK (StereoStrip_Ours);
BENCHMARK (StereoStrip_VectorOps);
BENCHMARK (Bus_Ours);
BENCHMARK (Bus_VectorOps);
BENCHMARK (MixMinus_Ours);
BENCHMARK (MixMinus_VectorOps);
