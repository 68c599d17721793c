/*
 * Measures a card's sample rate from buffer arrivals and turns it into a slowly moving ratio.
 * After restart, onBuffer steps through a warm-up whose samples are dropped, a first window that
 * sets the rate outright, then longer windows that are each blended in at a tenth.
 */
#include "KsRateEstimate.h"

KsRateEstimate::KsRateEstimate (double nominalRate) : inverseRate (1.0 / nominalRate) {}

void KsRateEstimate::restart()
{
    state = 1;
    windowStart = 0;
    windowSamples = 0;
    ratio = 1.0;
}

double KsRateEstimate::rateOf (std::int64_t now) const
{
    const auto elapsed = now - windowStart;
    if (elapsed <= 0)
        return measuredRate;
    // In 128 bits: a card that delivers more than about 9 x 10^8 samples in one window would overflow
    // 64 (a stream that runs unpaced does so within seconds).
    __extension__ using Wide = __int128;
    // The factor 1000 keeps three decimals through the integer division: 960000 samples in
    // 100000000 ticks give 96000000, then 96000.0.
    return static_cast<double> (static_cast<Wide> (ticksPerSecond) * windowSamples * 1000 / elapsed) * 0.001;
}

void KsRateEstimate::smoothRatio (double rate)
{
    ratio = rate * inverseRate * (1.0 - 0.99) + ratio * 0.99;
}

void KsRateEstimate::onBuffer (std::int64_t now, std::uint32_t samples)
{
    switch (state)
    {
        case 1:
            windowStart = now;
            windowSamples = 0;
            state = 2;
            break;

        case 2:
            if (now - windowStart >= warmUpTicks)
            {
                windowStart = now;
                windowSamples = 0;
                state = 3;
            }
            break;

        case 3:
            windowSamples += samples;
            if (now - windowStart >= firstWindowTicks)
            {
                measuredRate = rateOf (now);
                windowStart = now;
                windowSamples = 0;
                state = 4;
            }
            break;

        case 4:
            windowSamples += samples;
            // Runs for each buffer, not each window, so the ratio closes 1% of its gap to the
            // measured value every time: from 1.0 towards 2.0 the first step gives 1.01.
            smoothRatio (measuredRate);
            if (now - windowStart > laterWindowTicks)
            {
                const double latest = rateOf (now);
                measuredRate = latest * (1.0 - 0.9) + measuredRate * 0.9;
                smoothRatio (measuredRate);
                windowStart = now;
                windowSamples = 0;
            }
            break;

        default:
            break;
    }
}
