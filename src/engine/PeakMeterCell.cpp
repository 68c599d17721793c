#include "PeakMeterCell.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
float fastDecayFor (float fs) noexcept { return std::pow (10.0f, -3.0f / (fs + fs)); }
float slowDecayFor (float fs) noexcept { return std::pow (10.0f, -3.0f / (3.0f * fs)); }
} // namespace

// Computed here rather than copied from the shared 48 kHz constants, whose initialisation in another
// unit may come later; the values are the same.
std::atomic<float> PeakMeterCell::slowDecay { slowDecayFor (48000.0f) };
std::atomic<float> PeakMeterCell::fastDecay { fastDecayFor (48000.0f) };

void PeakMeterCell::accumulate (const float* samples, int n) noexcept
{
    const float sd = slowDecay.load (std::memory_order_relaxed);
    const float fd = fastDecay.load (std::memory_order_relaxed);
    float slow = slowPeak.load (std::memory_order_relaxed);
    float fast = fastPeak.load (std::memory_order_relaxed);

    for (int i = 0; i < n; ++i)
    {
        // A non-finite sample reads as silence: an infinite one would hold the cell for good.
        const float magnitude = std::abs (samples[i]);
        const float a = magnitude <= std::numeric_limits<float>::max() ? magnitude : 0.0f;
        slow = std::max (sd * slow, a);
        fast = std::max (fd * fast, a);
    }

    slowPeak.exchange (slow);
    fastPeak.exchange (fast);
}

void PeakMeterCell::setSampleRate (double fs) noexcept
{
    if (! (fs > 0.0))
        return;   // no clock yet: keep the factors of the last rate

    fastDecay.store (fastDecayFor ((float) fs));
    slowDecay.store (slowDecayFor ((float) fs));
}
