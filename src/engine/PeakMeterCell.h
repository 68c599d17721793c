#pragma once

#include <atomic>

/** One channel's peak meter: a slow peak that falls 60 dB in 3 s and a fast one that falls 60 dB in
    2 s. The audio thread accumulates; the meters of the user interface read the two atomics. The decay
    factors are process-wide and follow the sample rate through setSampleRate. */
class PeakMeterCell
{
public:
    /** Folds n samples of one channel into both peaks (audio thread); NaN and infinite samples count
        as silence. */
    void accumulate (const float* samples, int n) noexcept;

    /** Recomputes both decay factors for rate fs in Hz, in single precision (message thread). */
    static void setSampleRate (double fs) noexcept;

    std::atomic<float> slowPeak { 0.0f };
    std::atomic<float> fastPeak { 0.0f };

    /** Per-sample multipliers: 10^(-3 / (3 fs)) and 10^(-3 / (2 fs)); start at 48000 Hz. */
    static std::atomic<float> slowDecay;
    static std::atomic<float> fastDecay;
};
