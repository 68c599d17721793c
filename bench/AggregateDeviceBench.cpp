// The aggregate device per 240-frame (and 480-frame) block at 48 kHz: a ring write and read against
// juce::AbstractFifo doing the same hand-over, the device-side resampler against
// juce::LinearInterpolator on the same block, one mix tick with seven stereo slots and every virtual
// id mapped (mixer idle), and how late the real clock thread's sleeps wake over 10,000 periods.
#include <engine/AggregateDevice.h>
#include <engine/AggregateDeviceFifo.h>
#include <engine/AudioIODevices.h>
#include <engine/PerformanceCounter.h>

#include <support/FakeAudioSystem.h>
#include <support/FakeSessionChannels.h>
#include <support/NullPcms.h>
#include <support/RecordingMixer.h>
#include <support/SimulatedVirtualDriver.h>
#include <support/TemporaryHome.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <time.h>
#include <vector>

namespace
{
std::vector<float> sine (int frames, float frequency)
{
    std::vector<float> v (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t> (i)] = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * frequency * static_cast<float> (i) / 48000.0f);
    return v;
}

void ringOurs (benchmark::State& state)
{
    const auto frames = static_cast<int> (state.range (0));
    const auto l = sine (frames, 1000.0f), r = sine (frames, 500.0f);
    std::vector<float> outL (l.size()), outR (r.size());
    SampleRing ring (2);
    for (auto _ : state)
    {
        ring.writeStereo (l.data(), r.data(), frames);
        ring.readStereo (outL.data(), outR.data(), frames, 0);
        benchmark::DoNotOptimize (outL.data());
    }
}

/** The same interleaved stereo hand-over on juce::AbstractFifo's two indexes. */
void ringJuce (benchmark::State& state)
{
    const auto frames = static_cast<int> (state.range (0));
    const auto l = sine (frames, 1000.0f), r = sine (frames, 500.0f);
    std::vector<float> outL (l.size()), outR (r.size());
    std::vector<float> storage (4096, 0.0f);
    juce::AbstractFifo fifo (4096);
    for (auto _ : state)
    {
        {
            const auto scope = fifo.write (2 * frames);
            int i = 0;
            scope.forEach ([&] (int index) {
                storage[static_cast<size_t> (index)] = (i % 2 == 0 ? l : r)[static_cast<size_t> (i / 2)];
                ++i;
            });
        }
        {
            const auto scope = fifo.read (2 * frames);
            int i = 0;
            scope.forEach ([&] (int index) {
                auto& s = storage[static_cast<size_t> (index)];
                (i % 2 == 0 ? outL : outR)[static_cast<size_t> (i / 2)] = s;
                s = 0.0f;
                ++i;
            });
        }
        benchmark::DoNotOptimize (outL.data());
    }
}

/** A stereo card's capture callback: resampling at a ratio off 1 into the ring (emptied again, which
    costs one index store). */
void resamplerOurs (benchmark::State& state)
{
    const auto frames = static_cast<int> (state.range (0));
    const auto l = sine (frames, 1000.0f);
    std::vector<float> card (static_cast<size_t> (2 * frames));
    for (size_t i = 0; i < l.size(); ++i)
        card[2 * i] = card[2 * i + 1] = l[i];
    AggregateDevice::Fifo fifo;
    fifo.reset (48000.0);
    fifo.deviceChannels = 2;
    fifo.channels = 2;
    fifo.setRatio (1.0004);
    for (auto _ : state)
    {
        AggregateDevice::Fifo::captureCallback (card.data(), static_cast<unsigned> (card.size()), 1.0, &fifo);
        fifo.skip (fifo.getFill());
        benchmark::DoNotOptimize (&fifo);
    }
}

/** JUCE's linear interpolator on the same block and ratio, both channels into planes. */
void resamplerJuce (benchmark::State& state)
{
    const auto frames = static_cast<int> (state.range (0));
    const auto l = sine (frames, 1000.0f);
    std::vector<float> outL (l.size() + 8), outR (l.size() + 8);
    juce::LinearInterpolator left, right;
    const double speed = 1.0 / 1.0004;
    for (auto _ : state)
    {
        const auto out = static_cast<int> (static_cast<double> (frames) / speed);
        left.process (speed, l.data(), outL.data(), out);
        right.process (speed, l.data(), outR.data(), out);
        benchmark::DoNotOptimize (outL.data());
    }
}

/** One tick with seven stereo slots and every virtual id mapped; the mixer does nothing. */
void mixTick (benchmark::State& state)
{
    testsupport::TemporaryHome home;
    testsupport::NullPcms pcms;
    ApplicationSettings settings;
    settings.latency.set (state.range (0) == 240 ? ApplicationSettings::LatencyType::ultraLow : ApplicationSettings::LatencyType::low);
    testsupport::FakeAudioSystem cards;
    testsupport::FakeSessionChannels session;
    for (int slot = 0; slot < 7; ++slot)
    {
        const auto key = "/bench/" + juce::String (slot);
        cards.addCard (slot, "Card " + juce::String (slot), key, 2, 0);
        session.otherDevice (slot, key, 2, 3);
    }
    session.virtualIds = { 7, 9, 10, 11, 12 };
    AudioIODevices ioDevices (cards);
    testsupport::RecordingMixer mixer;
    AudioEngineParams params;
    auto driver = std::make_unique<testsupport::SimulatedVirtualDriver>();
    driver->setGrantedSize (static_cast<std::uint32_t> (state.range (0) * 4));
    AggregateDevice device (AggregateDevice::Services { params, settings, mixer, {}, ioDevices, session, cards, std::move (driver),
                                                        [] (const auto&) { return std::string ("mixora_sink"); }, false });

    std::int64_t now = 1'000'000'000;
    device.clockPass (now);
    const auto period = static_cast<std::int64_t> (device.getBlockSize()) * 10'000'000 / 48000;
    benchsupport::BlockTimes us (1'000'000);
    for (auto _ : state)
    {
        now += period;
        const auto start = PerformanceCounter::monotonic();
        benchmark::DoNotOptimize (device.clockPass (now));
        us.add (static_cast<double> (PerformanceCounter::monotonic() - start) / 10.0);
    }
    state.counters["slots"] = static_cast<double> (std::popcount (device.getActiveMask() & 0x7fu));
    state.counters["virtual_ids"] = static_cast<double> (std::popcount (device.getActiveMask() & 0x3f80u));
    us.report (state, "us", false);
}

/** The clock thread's way of waiting: sleep to each absolute deadline, one period apart; lateness in
    microseconds as p50, p99 and max over 10,000 periods. */
void clockLateness (benchmark::State& state)
{
    const auto period = state.range (0) * 10'000'000 / 48000;
    benchsupport::BlockTimes late (10'000);
    for (auto _ : state)
    {
        late = benchsupport::BlockTimes (10'000);
        auto deadline = PerformanceCounter::monotonic() + period;
        for (int i = 0; i < 10'000; ++i)
        {
            const auto ns = deadline * 100;
            timespec t { static_cast<time_t> (ns / 1'000'000'000), static_cast<long> (ns % 1'000'000'000) };
            clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
            late.add (static_cast<double> (PerformanceCounter::monotonic() - deadline) / 10.0);
            deadline += period;
        }
    }
    state.counters["p50_us"] = late.percentile (0.5);
    state.counters["p99_us"] = late.percentile (0.99);
    state.counters["max_us"] = late.max();
}
} // namespace

BENCHMARK (ringOurs)->Arg (240)->Arg (480);
BENCHMARK (ringJuce)->Arg (240)->Arg (480);
BENCHMARK (resamplerOurs)->Arg (240)->Arg (480);
BENCHMARK (resamplerJuce)->Arg (240)->Arg (480);
BENCHMARK (mixTick)->Arg (240)->Arg (480);
BENCHMARK (clockLateness)->Arg (240)->Arg (480)->Iterations (1)->Unit (benchmark::kSecond);
