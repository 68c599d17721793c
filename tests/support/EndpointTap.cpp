#include "EndpointTap.h"

#include <algorithm>
#include <cmath>

namespace testsupport
{
EndpointTap::EndpointTap()
{
    for (auto& r : rings)
        r = std::make_unique<Ring>();
}

void EndpointTap::data (void* context, int index, int channels, float* samples, int count)
{
    auto* tap = static_cast<EndpointTap*> (context);
    if (tap == nullptr || index < 0 || index > 7 || channels != 2)
        return;
    tap->counts[static_cast<size_t> (index)].fetch_add (1);

    if (auto p = tap->probe.load())
    {
        const long reading = p();
        if (tap->probeFresh.exchange (false))
            tap->firstReading.store (reading);
        tap->lastReading.store (reading);
    }

    if (index < 2)
    {
        const double step = tap->phaseStep.load();
        const float a = tap->amplitude.load();
        double& phase = tap->phases[static_cast<size_t> (index)];
        for (int i = 0; i < count; i += 2)
        {
            samples[i] = samples[i + 1] = a * static_cast<float> (std::sin (phase));
            phase = std::fmod (phase + step, 2.0 * juce::MathConstants<double>::pi);
        }
        return;
    }

    // A full ring drops the block: tests take what they need before it fills.
    auto& ring = *tap->rings[static_cast<size_t> (index)];
    if (ring.fifo.getFreeSpace() < count)
        return;
    const auto scope = ring.fifo.write (count);
    std::copy (samples, samples + scope.blockSize1, ring.samples.data() + scope.startIndex1);
    std::copy (samples + scope.blockSize1, samples + scope.blockSize1 + scope.blockSize2, ring.samples.data() + scope.startIndex2);
}

void EndpointTap::setTone (double hz, float a)
{
    phaseStep.store (2.0 * juce::MathConstants<double>::pi * hz / 48000.0);
    amplitude.store (a);
}

std::vector<float> EndpointTap::take (int index)
{
    auto& ring = *rings[static_cast<size_t> (index)];
    const auto scope = ring.fifo.read (ring.fifo.getNumReady());
    std::vector<float> out;
    out.insert (out.end(), ring.samples.begin() + scope.startIndex1, ring.samples.begin() + scope.startIndex1 + scope.blockSize1);
    out.insert (out.end(), ring.samples.begin() + scope.startIndex2, ring.samples.begin() + scope.startIndex2 + scope.blockSize2);
    return out;
}

void EndpointTap::armProbe (Probe p)
{
    probeFresh.store (true);
    firstReading.store (0);
    lastReading.store (0);
    probe.store (p);
}

long EndpointTap::probeRise() const
{
    return probeFresh.load() ? -1 : lastReading.load() - firstReading.load();
}

double ToneMeasure::dbFromSine (float a) const
{
    return 20.0 * std::log10 (rms / (a / std::sqrt (2.0)));
}

ToneMeasure ToneMeasure::of (const std::vector<float>& interleaved, int channels, int skipFrames)
{
    // Each 100 ms window is measured alone and the medians are taken, of the windows and within each
    // window of its periods: a cycle that a busy machine dropped spoils the period it falls in, never
    // the result.
    constexpr int window = 4800;
    const auto frames = static_cast<int> (interleaved.size()) / channels;
    // The tone lies between the silence before its program started and after it ended.
    const auto audible = [&] (int f) { return std::abs (interleaved[static_cast<size_t> (f * channels)]) > 0.01f; };
    int start = 0, end = frames;
    while (start < end && ! audible (start))
        ++start;
    while (end > start && ! audible (end - 1))
        --end;

    const auto median = [] (std::vector<double>& v) {
        std::nth_element (v.begin(), v.begin() + static_cast<long> (v.size() / 2), v.end());
        return v[v.size() / 2];
    };

    std::vector<double> levels, frequencies, periods, periodLevels;
    for (int first = start + skipFrames; first + window <= end - skipFrames; first += window)
    {
        // Each period lies between two upward zero crossings, placed between their samples; its level
        // is the RMS of its own samples. A window with no whole period (silence) has its plain RMS.
        double sum = 0, periodSum = 0, lastCrossing = -1;
        int periodStart = -1;
        periods.clear();
        periodLevels.clear();
        for (int f = first; f < first + window; ++f)
        {
            const double x = interleaved[static_cast<size_t> (f * channels)];
            const double before = f > first ? interleaved[static_cast<size_t> ((f - 1) * channels)] : 0.0;
            if (f > first && before < 0 && x >= 0)
            {
                const double at = (f - 1) + (-before) / (x - before);
                if (lastCrossing >= 0)
                {
                    periods.push_back (at - lastCrossing);
                    periodLevels.push_back (std::sqrt (periodSum / (f - periodStart)));
                }
                lastCrossing = at;
                periodStart = f;
                periodSum = 0;
            }
            sum += x * x;
            periodSum += x * x;
        }
        levels.push_back (periodLevels.empty() ? std::sqrt (sum / window) : median (periodLevels));
        frequencies.push_back (periods.empty() ? 0.0 : 48000.0 / median (periods));
    }

    ToneMeasure m;
    if (levels.empty())
        return m;
    m.rms = median (levels);
    m.frequency = median (frequencies);
    return m;
}
} // namespace testsupport
