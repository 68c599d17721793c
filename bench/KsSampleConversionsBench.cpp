// The sound cards' sample conversions against juce::AudioData's converters for the same formats, on one
// 240-frame stereo block at 48 kHz (480 interleaved samples): capture (integers to floats) and render
// (floats to integers). The figure that matters is the ratio of each pair.
#include <engine/KsSampleConversions.h>

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace
{
// Counts single values, not frames. The integer buffers hold samples * width bytes: 960, 1440 or
// 1920 for widths of 2, 3 and 4.
constexpr int samples = 480;

// A sine peaking at 0.9, so the integer conversions stay inside full scale, repeating about every
// 126 values. Every benchmark starts from this same signal.
std::vector<float> signal()
{
    std::vector<float> v (samples);
    for (int i = 0; i < samples; ++i)
        v[static_cast<size_t> (i)] = 0.9f * std::sin (0.05f * static_cast<float> (i));
    return v;
}

// The integer side as the JUCE converters see it: little-endian and interleaved on any host, while
// the float side uses the host's own byte order. This writable form is the destination in
// renderJuce.
template <typename IntFormat>
using IntPointer = juce::AudioData::Pointer<IntFormat, juce::AudioData::LittleEndian, juce::AudioData::Interleaved, juce::AudioData::NonConst>;
// The read-only counterpart, the source in captureJuce.
template <typename IntFormat>
using ConstIntPointer = juce::AudioData::Pointer<IntFormat, juce::AudioData::LittleEndian, juce::AudioData::Interleaved, juce::AudioData::Const>;
using FloatPointer = juce::AudioData::Pointer<juce::AudioData::Float32, juce::AudioData::NativeEndian, juce::AudioData::Interleaved, juce::AudioData::NonConst>;
using ConstFloatPointer = juce::AudioData::Pointer<juce::AudioData::Float32, juce::AudioData::NativeEndian, juce::AudioData::Interleaved, juce::AudioData::Const>;

// The conversion is a template argument, so its target is fixed at compile time. Width must equal
// the bytes it writes per sample, because out is sized from it and nothing checks the two against
// each other.
template <int width, void (*convert) (const float*, std::uint8_t*, std::size_t) noexcept>
void renderOurs (benchmark::State& state)
{
    const auto in = signal();
    std::vector<std::uint8_t> out (samples * width);
    for (auto _ : state)
    {
        convert (in.data(), out.data(), samples);
        // Nothing reads the result, so the buffer's address is passed on to keep the compiler from
        // dropping the conversion.
        benchmark::DoNotOptimize (out.data());
    }
}

template <int width, typename IntFormat>
void renderJuce (benchmark::State& state)
{
    const auto in = signal();
    std::vector<std::uint8_t> out (samples * width);
    // One channel on each side gives a stride of one sample, so the interleaved stereo block is
    // converted as a single run of 480. With two channels the converter would step over every
    // other value. It is built before the loop, which leaves only convertSamples timed.
    juce::AudioData::ConverterInstance<ConstFloatPointer, IntPointer<IntFormat>> converter (1, 1);
    for (auto _ : state)
    {
        // The destination comes first here, the reverse of the order in renderOurs.
        converter.convertSamples (out.data(), in.data(), samples);
        benchmark::DoNotOptimize (out.data());
    }
}

// toInt fills the integer input once, before the loop, so only convert is timed. Both functions
// must use the same sample layout, width bytes each.
template <int width, void (*toInt) (const float*, std::uint8_t*, std::size_t) noexcept,
          void (*convert) (const std::uint8_t*, float*, std::size_t) noexcept>
void captureOurs (benchmark::State& state)
{
    const auto source = signal();
    std::vector<std::uint8_t> in (samples * width);
    toInt (source.data(), in.data(), samples);
    std::vector<float> out (samples);
    for (auto _ : state)
    {
        convert (in.data(), out.data(), samples);
        benchmark::DoNotOptimize (out.data());
    }
}

// The input is made by the same toInt as in captureOurs, so both sides of a pair decode identical
// bytes. IntFormat has to describe the layout toInt writes.
template <int width, typename IntFormat, void (*toInt) (const float*, std::uint8_t*, std::size_t) noexcept>
void captureJuce (benchmark::State& state)
{
    const auto source = signal();
    std::vector<std::uint8_t> in (samples * width);
    toInt (source.data(), in.data(), samples);
    std::vector<float> out (samples);
    juce::AudioData::ConverterInstance<ConstIntPointer<IntFormat>, FloatPointer> converter (1, 1);
    for (auto _ : state)
    {
        converter.convertSamples (out.data(), in.data(), samples);
        benchmark::DoNotOptimize (out.data());
    }
}

using namespace KsSampleConversions;
using Int16 = juce::AudioData::Int16;
using Int24 = juce::AudioData::Int24;
using Int32 = juce::AudioData::Int32;
} // namespace

// Each name reads direction, format, implementation, and the two lines of a pair stand together.
// The first template argument is the format's bytes per sample: 2, 3 or 4.
BENCHMARK (renderOurs<2, &floatToInt16>)->Name ("render/s16/ours");
BENCHMARK (renderJuce<2, Int16>)->Name ("render/s16/juce");
BENCHMARK (renderOurs<3, &floatToInt24>)->Name ("render/s24/ours");
BENCHMARK (renderJuce<3, Int24>)->Name ("render/s24/juce");
BENCHMARK (renderOurs<4, &floatToInt32>)->Name ("render/s32/ours");
BENCHMARK (renderJuce<4, Int32>)->Name ("render/s32/juce");
// The capture pairs also name the float-to-integer function, used only to prepare their input.
BENCHMARK (captureOurs<2, &floatToInt16, &int16ToFloat>)->Name ("capture/s16/ours");
BENCHMARK (captureJuce<2, Int16, &floatToInt16>)->Name ("capture/s16/juce");
BENCHMARK (captureOurs<3, &floatToInt24, &int24ToFloat>)->Name ("capture/s24/ours");
BENCHMARK (captureJuce<3, Int24, &floatToInt24>)->Name ("capture/s24/juce");
BENCHMARK (captureOurs<4, &floatToInt32, &int32ToFloat>)->Name ("capture/s32/ours");
BENCHMARK (captureJuce<4, Int32, &floatToInt32>)->Name ("capture/s32/juce");
