// One 240-frame stereo block at 48 kHz through each effect processor and through the JUCE processor of
// the same kind, in the same run: compare the pairs' mean and p99 (counters "mean_ns", "p99_ns",
// "max_ns" per block; the second of a pair to run also reports "vs_reference", ours over theirs). The pitch effects are compared with SoundTouch called directly; the robot voice
// reports ns per sample.

#include <engine/CReverb.h>
#include <engine/DelayAudioProcessor.h>
#include <engine/MegaphoneAudioProcessor.h>
#include <engine/PitchShiftAudioProcessor.h>
#include <engine/StereoDucker.h>
#include <engine/StereoEq.h>
#include <engine/StereoLowpass.h>
#include <engine/VocoderStereo.h>
#include <engine/VoiceDisguiseAudioProcessor.h>

#include <juce_dsp/juce_dsp.h>

#include <SoundTouch.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using benchsupport::Side;
using benchsupport::timeBlocks;

// Times audio effects on one fixed block of noise, pairing each project effect with a JUCE or
// SoundTouch counterpart under a shared comparison name; the robot voice alone has no counterpart.
// Each benchmark builds and configures its processor, then hands it to a runner, which refills the
// working buffer and processes it inside the timed call. The refill is therefore part of the
// figure on both sides of a pair. Processors must be configured and prepared before timing starts,
// which runOurs does for the project's effects and each JUCE benchmark does for itself.
constexpr double rate = 48000.0;
constexpr int frames = 240;

juce::AudioBuffer<float> noiseBlock() { return benchsupport::noiseBlock (frames); }

template <typename Fx>
void runOurs (benchmark::State& state, const char* comparison, Fx& fx)
{
    fx.prepareToPlay (rate, frames);
    auto source = noiseBlock();
    auto b = source;
    juce::MidiBuffer midi;
    // At 240 frames a block, 400 blocks are 96000 frames, or 2 seconds of audio, all processed
    // before timing begins.
    for (int i = 0; i < 400; ++i) // past the switch-on crossfade
        fx.processBlock (b, midi);
    timeBlocks (state, comparison, Side::ours, [&] {
        // Processing overwrites b, so each timed block starts again from the same noise. Passing
        // true lets the copy reuse b's memory rather than allocate within the timing.
        b.makeCopyOf (source, true);
        fx.processBlock (b, midi);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    });
}

// Takes any callable that accepts a replacing context. The context only refers to b's samples, so
// the result lands in b. The processor must already be prepared with spec, since nothing here does
// it.
template <typename Process>
void runJuce (benchmark::State& state, const char* comparison, Process&& process)
{
    auto source = noiseBlock();
    auto b = source;
    timeBlocks (state, comparison, Side::reference, [&] {
        b.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> block (b);
        process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (b.getReadPointer (0));
    });
}

const juce::dsp::ProcessSpec spec { rate, (juce::uint32) frames, 2 };

using StereoIir = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

// JUCE's constructor takes a0 as its fourth argument and divides the others by it. Passing 1
// leaves the designed values as they are, so k must already be normalised to a0 = 1.
juce::dsp::IIR::Coefficients<float>::Ptr juceCoefficients (const BiquadCoefficients& k)
{
    return new juce::dsp::IIR::Coefficients<float> (k.b0, k.b1, k.b2, 1.0f, k.a1, k.a2);
}

// Equaliser: one designed band.
void Equaliser_Ours (benchmark::State& state)
{
    StereoEq eq;
    designLowPass ((float) rate, 2000.0f, 0.7071f, eq.band().coefficients);
    runOurs (state, "Equaliser", eq);
}

void Equaliser_Juce (benchmark::State& state)
{
    BiquadCoefficients k;
    designLowPass ((float) rate, 2000.0f, 0.7071f, k);
    // The duplicator's per-channel filters share one state object. Assigning through the pointer
    // before prepare changes that object's values, so both channels are set up with the final
    // coefficients.
    StereoIir iir;
    *iir.state = *juceCoefficients (k);
    iir.prepare (spec);
    runJuce (state, "Equaliser", [&] (const auto& context) { iir.process (context); });
}

void Lowpass_Ours (benchmark::State& state)
{
    StereoLowpass lp;
    runOurs (state, "Lowpass", lp);
}

void Lowpass_Juce (benchmark::State& state)
{
    // Only this side of the pair designs its filter here; StereoLowpass runs with whatever it is
    // constructed with, so a change to its response has to be mirrored in these numbers by hand.
    BiquadCoefficients k;
    designLowPass ((float) rate, 4000.0f, 0.7071f, k);
    StereoIir iir;
    *iir.state = *juceCoefficients (k);
    iir.prepare (spec);
    runJuce (state, "Lowpass", [&] (const auto& context) { iir.process (context); });
}

void Gate_Ours (benchmark::State& state)
{
    GateSettings s;
    s.on.set (true);
    GateStereoDspProcess gate (s);
    runOurs (state, "Gate", gate);
}

void Gate_Juce (benchmark::State& state)
{
    juce::dsp::NoiseGate<float> gate;
    // The threshold is in decibels, and -45 dB is an amplitude of about 0.0056. Attack and release
    // are in milliseconds, and the ratio keeps JUCE's default.
    gate.setThreshold (-45.0f);
    gate.setAttack (30.0f);
    gate.setRelease (200.0f);
    gate.prepare (spec);
    runJuce (state, "Gate", [&] (const auto& context) { gate.process (context); });
}

// A block here takes two calls, processBlock on the side signal and then applyGain on the buffer
// to be turned down, so the warm-up and timing are written out instead of going through runOurs,
// which makes a single call.
void Ducker_Ours (benchmark::State& state)
{
    GateSettings s;
    StereoDucker ducker (s);
    ducker.setParameters (0.12f, 0.8f, 0.1f, 0.4f, 0.7f, 0.4f);
    ducker.prepareToPlay (rate, frames);
    auto side = noiseBlock();
    auto b = side;
    juce::MidiBuffer midi;
    for (int i = 0; i < 400; ++i)
        ducker.processBlock (side, midi);
    timeBlocks (state, "Ducker", Side::ours, [&] {
        b.makeCopyOf (side, true);
        ducker.processBlock (side, midi);
        ducker.applyGain (b);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    });
}

void Ducker_Juce (benchmark::State& state)
{
    juce::dsp::Compressor<float> compressor;
    // The compressor is keyed by the signal it turns down, so one buffer serves as both. -52.8 dB
    // is an amplitude of about 0.0023, and at a ratio of 20 a level 20 dB above it settles 1 dB
    // above it.
    compressor.setThreshold (-52.8f);
    compressor.setRatio (20.0f);
    compressor.setAttack (158.5f);
    compressor.setRelease (218.7f);
    compressor.prepare (spec);
    runJuce (state, "Ducker", [&] (const auto& context) { compressor.process (context); });
}

void Echo_Ours (benchmark::State& state)
{
    PadEchoParams s;
    s.enabled.set (true);
    DelayAudioProcessor echo (s);
    runOurs (state, "Echo", echo);
}

/** The same echo built from JUCE's parts: the band-limiting sections, a linear-interpolating delay line
    and the same feedback and mix. */
void Echo_Juce (benchmark::State& state)
{
    BiquadCoefficients low, high;
    designHighPass ((float) rate, 140.0f, 0.7071f, low);
    designLowPass ((float) rate, 5750.0f, 0.7071f, high);
    StereoIir lowCut, highCut;
    *lowCut.state = *juceCoefficients (low);
    *highCut.state = *juceCoefficients (high);
    lowCut.prepare (spec);
    highCut.prepare (spec);
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line (48001);
    line.prepare (spec);
    // 9924 samples are 206.75 ms at 48 kHz, within the line's maximum of 48001. As this is longer
    // than a 240-frame block, every echo sample read comes from an earlier block.
    line.setDelay (9924.0f);
    juce::AudioBuffer<float> filtered (2, frames);

    runJuce (state, "Echo", [&] (const juce::dsp::ProcessContextReplacing<float>& context) {
        auto& out = context.getOutputBlock();
        // The filters run on this copy, so the dry signal in out stays unfiltered and only what
        // enters the delay line is band-limited.
        filtered.copyFrom (0, 0, out.getChannelPointer (0), frames);
        filtered.copyFrom (1, 0, out.getChannelPointer (1), frames);
        juce::dsp::AudioBlock<float> f (filtered);
        lowCut.process (juce::dsp::ProcessContextReplacing<float> (f));
        highCut.process (juce::dsp::ProcessContextReplacing<float> (f));
        for (int c = 0; c < 2; ++c)
        {
            float* o = out.getChannelPointer ((size_t) c);
            const float* in = filtered.getReadPointer (c);
            for (int i = 0; i < frames; ++i)
            {
                // Reading before writing lets the delayed sample feed back into the line. A
                // filtered impulse of 1 returns as 0.5 in the output, then as 0.225 (0.45 x 0.5),
                // then as about 0.101.
                const float wet = line.popSample (c);
                line.pushSample (c, wet * 0.45f + in[i]);
                o[i] += wet * 0.5f;
            }
        }
    });
}

void Reverb_Ours (benchmark::State& state)
{
    PadReverbParams s;
    s.enabled.set (true);
    auto reverb = std::make_unique<CReverb> (s);
    runOurs (state, "Reverb", *reverb);
}

void Reverb_Juce (benchmark::State& state)
{
    juce::dsp::Reverb reverb;
    juce::dsp::Reverb::Parameters p;
    p.roomSize = 0.6f;
    p.wetLevel = 0.06f;
    p.dryLevel = 1.0f;
    reverb.setParameters (p);
    reverb.prepare (spec);
    runJuce (state, "Reverb", [&] (const auto& context) { reverb.process (context); });
}

void Megaphone_Ours (benchmark::State& state)
{
    PadDistortionParams s;
    s.enabled.set (true);
    MegaphoneAudioProcessor m (s);
    runOurs (state, "Megaphone", m);
}

void Megaphone_Juce (benchmark::State& state)
{
    juce::dsp::ProcessorChain<juce::dsp::Gain<float>, juce::dsp::WaveShaper<float>, StereoIir, StereoIir> chain;
    // With a gain of 1.7 ahead of a clip at 0.5, an input of 0.2 passes as 0.34, while 0.4 becomes
    // 0.68 and is cut to 0.5; clipping starts near 0.294. The two filters after it keep roughly
    // 1075 to 2900 Hz.
    chain.get<0>().setGainLinear (1.7f);
    chain.get<1>().functionToUse = [] (float x) { return juce::jlimit (-0.5f, 0.5f, x); };
    *chain.get<2>().state = *juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, 2900.0);
    *chain.get<3>().state = *juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 1075.0);
    chain.prepare (spec);
    runJuce (state, "Megaphone", [&] (const auto& context) { chain.process (context); });
}

void PitchShift_Ours (benchmark::State& state)
{
    PadPitchShiftParams s;
    s.enabled.set (true);
    PitchShiftAudioProcessor p (s);
    runOurs (state, "PitchShift", p);
}

void VoiceDisguise_Ours (benchmark::State& state)
{
    PadVoiceDisguiseParams s;
    s.enabled.set (true);
    VoiceDisguiseAudioProcessor p (s);
    runOurs (state, "VoiceDisguise", p);
}

/** SoundTouch with the same settings, fed and drained once per block, mono, copied to both channels. */
void runSoundTouch (benchmark::State& state, const char* comparison, float semitones)
{
    soundtouch::SoundTouch st;
    // Rate and channel count have to be set before the first putSamples, which raises an error
    // without them.
    st.setSampleRate (48000);
    st.setChannels (1);
    st.setSetting (SETTING_USE_QUICKSEEK, 1);
    st.setSetting (SETTING_USE_AA_FILTER, 0);
    std::vector<float> zeros (1718, 0.0f);
    st.putSamples (zeros.data(), 1718);
    st.setSetting (SETTING_SEQUENCE_MS, 20);
    st.setSetting (SETTING_SEEKWINDOW_MS, 10);
    st.setSetting (SETTING_OVERLAP_MS, 6);
    // Semitones become a pitch factor of 2^(n/12): 7 gives about 1.498 and -7 about 0.667.
    st.setPitchSemiTones (semitones);

    auto source = noiseBlock();
    auto b = source;
    std::vector<float> out (frames);
    timeBlocks (state, comparison, Side::reference, [&] {
        b.makeCopyOf (source, true);
        st.putSamples (b.getReadPointer (0), frames);
        // This may deliver fewer than the 240 frames asked for. Frames it does not write keep
        // their values from the block before, or zero at the start, and all 240 are copied to both
        // channels either way.
        st.receiveSamples (out.data(), frames);
        b.copyFrom (0, 0, out.data(), frames);
        b.copyFrom (1, 0, out.data(), frames);
        benchmark::DoNotOptimize (b.getReadPointer (0));
    });
}

void PitchShift_SoundTouch (benchmark::State& state) { runSoundTouch (state, "PitchShift", 7.0f); }
void VoiceDisguise_SoundTouch (benchmark::State& state) { runSoundTouch (state, "VoiceDisguise", -7.0f); }

void Robot_Ours (benchmark::State& state)
{
    PadRobotParams s;
    s.enabled.set (true);
    VocoderStereo robot (s);
    runOurs (state, "Robot", robot);
    // The rate flag divides the sample count by the measured time and the invert flag turns that
    // over, giving seconds per sample. For example, 1000 blocks in 2.4 ms are 240000 samples at
    // 1e-8 s, which the console shows with an n suffix as 10n.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) frames * (double) state.iterations(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// Benchmarks run in the order registered, so the project's effect comes first in each pair and its
// reference, running second, is the one to report the ratio.
BENCHMARK (Equaliser_Ours);
BENCHMARK (Equaliser_Juce);
BENCHMARK (Lowpass_Ours);
BENCHMARK (Lowpass_Juce);
BENCHMARK (Gate_Ours);
BENCHMARK (Gate_Juce);
BENCHMARK (Ducker_Ours);
BENCHMARK (Ducker_Juce);
BENCHMARK (Echo_Ours);
BENCHMARK (Echo_Juce);
BENCHMARK (Reverb_Ours);
BENCHMARK (Reverb_Juce);
BENCHMARK (Megaphone_Ours);
BENCHMARK (Megaphone_Juce);
BENCHMARK (PitchShift_Ours);
BENCHMARK (PitchShift_SoundTouch);
BENCHMARK (VoiceDisguise_Ours);
BENCHMARK (VoiceDisguise_SoundTouch);
BENCHMARK (Robot_Ours);
