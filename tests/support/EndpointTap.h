#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace testsupport
{
/** Stands where the aggregate device's endpoint function stands in tests of the virtual driver client:
    the data callback keeps what programs play into endpoints 2 to 7 in a lock-free ring per endpoint
    (up to four seconds; a full ring drops what comes) and fills endpoints 0 and 1 with a sine. On the audio thread it only
    touches the rings and atomics. */
class EndpointTap
{
public:
    using Probe = long (*)();
    static constexpr int ringSamples = 48000 * 2 * 4;

    EndpointTap();

    /** The client's data callback; the context is the tap. */
    static void data (void* context, int index, int channels, float* samples, int count);

    /** The sine that endpoints 0 and 1 play from now on. */
    void setTone (double hz, float amplitude);
    /** Interleaved stereo that endpoint index received and nobody took yet; empties the ring. */
    std::vector<float> take (int index);
    /** Data callbacks of endpoint index so far. */
    std::uint64_t calls (int index) const { return counts[static_cast<size_t> (index)].load(); }

    /** From now on each callback also reads probe on its thread: the first reading after this call
        and the latest are kept. */
    void armProbe (Probe probe);
    /** The latest reading minus the first; -1 when no callback ran since armProbe. */
    long probeRise() const;

private:
    struct Ring
    {
        juce::AbstractFifo fifo { ringSamples };
        std::vector<float> samples = std::vector<float> (static_cast<size_t> (ringSamples));
    };

    std::array<std::unique_ptr<Ring>, 8> rings;
    std::array<std::atomic<std::uint64_t>, 8> counts {};
    std::atomic<double> phaseStep { 0.0 };
    std::atomic<float> amplitude { 0.0f };
    std::array<double, 2> phases {};  // audio thread only
    std::atomic<Probe> probe { nullptr };
    std::atomic<bool> probeFresh { false };
    std::atomic<long> firstReading { 0 }, lastReading { 0 };
};

/** The level and the frequency of a tone in interleaved audio, from its first channel: the medians
    over its periods and its 100 ms windows, from its first audible sample to its last. */
struct ToneMeasure
{
    double rms = 0;
    double frequency = 0;
    /** RMS in dB relative to a full-scale sine's. */
    double dbFromSine (float amplitude) const;
    /** Measures the tone without its first and last skipFrames frames; zero when no window is left. */
    static ToneMeasure of (const std::vector<float>& interleaved, int channels, int skipFrames);
};
} // namespace testsupport
