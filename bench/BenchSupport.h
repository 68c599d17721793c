#pragma once

// What the audio benchmarks share: a block of noise to process, the time of every block kept for its
// percentiles, and the ratio of a benchmark to its reference run in the same process.

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace benchsupport
{
/** channels x frames of uniform noise in [-level, level], the same for the same seed. */
inline juce::AudioBuffer<float> noiseBlock (int frames, unsigned seed = 3, float level = 0.3f, int channels = 2)
{
    juce::AudioBuffer<float> b (channels, frames);
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> d (-level, level);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, d (engine));
    return b;
}

/** The durations of timed blocks, for the mean and the percentiles. Reserves its room up front, so
    keeping a time allocates nothing while the benchmark runs. */
class BlockTimes
{
public:
    explicit BlockTimes (std::size_t capacity = 1 << 20) { values.reserve (capacity); }

    /** Keeps one duration (in the unit the report names); past the capacity, durations are dropped. */
    void add (double value)
    {
        if (values.size() < values.capacity())
            values.push_back (value);
    }

    /** Runs block once and keeps its duration in nanoseconds. */
    template <typename Block>
    void time (Block&& block)
    {
        const auto start = std::chrono::steady_clock::now();
        block();
        add (std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count());
    }

    bool empty() const noexcept { return values.empty(); }
    double mean() const { return values.empty() ? 0.0 : std::accumulate (values.begin(), values.end(), 0.0) / (double) values.size(); }

    /** The value below which the fraction q of the durations lie (0 to 1). */
    double percentile (double q)
    {
        if (values.empty())
            return 0.0;
        sortOnce();
        return values[(std::size_t) ((double) (values.size() - 1) * q)];
    }

    double max()
    {
        sortOnce();
        return values.empty() ? 0.0 : values.back();
    }

    /** Sets the counters "mean_<unit>", "p99_<unit>" and, with withMax, "max_<unit>". */
    void report (benchmark::State& state, const std::string& unit = "ns", bool withMax = true)
    {
        if (values.empty())
            return;
        state.counters["mean_" + unit] = mean();
        state.counters["p99_" + unit] = percentile (0.99);
        if (withMax)
            state.counters["max_" + unit] = max();
    }

private:
    void sortOnce()
    {
        if (! sorted)
            std::sort (values.begin(), values.end());
        sorted = true;
    }

    std::vector<double> values;
    bool sorted = false;
};

/** Times every iteration's block and reports its mean, p99 and worst in nanoseconds. */
template <typename Block>
void timeBlocks (benchmark::State& state, Block&& runOneBlock)
{
    BlockTimes times;
    for (auto _ : state)
        times.time (runOneBlock);
    times.report (state);
}

/** Times one block per iteration after an untimed wait (for a read-ahead to fill, say); the caller
    reports the times. */
template <typename Wait, typename Block>
BlockTimes timeBlocksAfterWait (benchmark::State& state, Wait&& wait, Block&& runOneBlock, std::size_t capacity = 1 << 16)
{
    BlockTimes times (capacity);
    for (auto _ : state)
    {
        state.PauseTiming();
        wait();
        state.ResumeTiming();
        times.time (runOneBlock);
    }
    return times;
}

/** Which side of a comparison a benchmark is. */
enum class Side
{
    ours,
    reference
};

/** Records a benchmark's mean under the comparison's name; once both sides have run in this process,
    the one that runs second also reports "vs_reference": our mean over the reference's. */
inline void compare (benchmark::State& state, const std::string& comparison, Side side, double mean)
{
    static std::map<std::string, std::pair<double, double>> means; // ours, reference
    auto& pair = means[comparison];
    (side == Side::ours ? pair.first : pair.second) = mean;
    if (pair.first > 0.0 && pair.second > 0.0)
        state.counters["vs_reference"] = pair.first / pair.second;
}
/** Times every iteration's block as timeBlocks does, and reports it beside the other side of the
    comparison of that name. */
template <typename Block>
void timeBlocks (benchmark::State& state, const std::string& comparison, Side side, Block&& runOneBlock)
{
    BlockTimes times;
    for (auto _ : state)
        times.time (runOneBlock);
    times.report (state);
    compare (state, comparison, side, times.mean());
}
} // namespace benchsupport
