#pragma once

#include <cstdint>

/** How fast a streaming sound card really runs: samples counted over windows of a 10 MHz tick after a
    warm-up, smoothed into a ratio to the nominal rate that the device hands its callback. The
    measured rate counts the samples of all channels while the nominal rate is per channel, so for two
    channels the ratio settles near 2. Used by one device's worker thread only. */
class KsRateEstimate
{
public:
    static constexpr std::int64_t ticksPerSecond = 10'000'000;
    static constexpr std::int64_t warmUpTicks = 10'000'000;
    static constexpr std::int64_t firstWindowTicks = 100'000'000;
    static constexpr std::int64_t laterWindowTicks = 300'000'000;

    explicit KsRateEstimate (double nominalRate = 48000.0);

    /** After a (re)start: measure afresh, ratio 1. */
    void restart();
    /** One processed buffer of samples (all channels) at tick now. */
    void onBuffer (std::int64_t now, std::uint32_t samples);
    /** One smoothing step of the ratio towards rate / nominal. */
    void smoothRatio (double rate);

    double getRatio() const noexcept { return ratio; }
    double getMeasuredRate() const noexcept { return measuredRate; }
    /** 0 never started, 1 restarted, 2 warming up, 3 first window, 4 running. */
    int getState() const noexcept { return state; }

private:
    double rateOf (std::int64_t now) const;

    double inverseRate;
    int state = 0;
    std::int64_t windowStart = 0;
    std::int64_t windowSamples = 0;
    double measuredRate = 0.0;
    double ratio = 1.0;
};
