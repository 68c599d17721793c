/*
 * Counts how long an effect's input and output have both been silent. Before a block, shouldSkip
 * compares the count with the tail length; after a block that ran, follow extends or clears it.
 * Skipped blocks leave the count alone, so skipping lasts until the input sounds or a setting is
 * stored.
 */
#include "TailDetector.h"

#include <algorithm>
#include <cmath>

std::atomic<std::uint32_t>& TailDetector::relayStores() noexcept
{
    static std::atomic<std::uint32_t> count { 0 };
    return count;
}

void TailDetector::prepare (double sampleRate, double tailSeconds) noexcept
{
    // 0.5 s at 48000 Hz gives 24000 samples. A tail of 0 s still becomes 1, because 0 is reserved
    // for never skipping.
    tailSamples = std::isfinite (tailSeconds) && sampleRate > 0.0
                      ? std::max<std::int64_t> (1, (std::int64_t) std::ceil (sampleRate * tailSeconds))
                      : 0;
    quiet = 0;
    storesSeen = relayStores().load (std::memory_order_relaxed);
}

bool TailDetector::isSilent (const juce::AudioBuffer<float>& buffer, int n) noexcept
{
    if (buffer.hasBeenCleared())
        return true;

    n = std::min (n, buffer.getNumSamples());
    for (int c = 0; c < std::min (2, buffer.getNumChannels()) && n > 0; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c), n);
        // The larger of the two is the peak: a range of -0.5 to 0.2 gives 0.5.
        if (std::max (-range.getStart(), range.getEnd()) > threshold)
            return false;
    }
    return true;
}

bool TailDetector::shouldSkip (bool inputSilent) noexcept
{
    storesBefore = relayStores().load (std::memory_order_relaxed);
    if (storesBefore != storesSeen)
    {
        quiet = 0;   // a setting arrived: let the effect take it and run out what it starts
        storesSeen = storesBefore;
        return false;
    }

    if (! inputSilent)
    {
        quiet = 0;
        return false;
    }
    return tailSamples > 0 && quiet >= tailSamples;
}

void TailDetector::follow (bool inputSilent, const juce::AudioBuffer<float>& output, int n) noexcept
{
    // Capped at the tail length: 23900 plus a block of 512 gives 24000, which is enough to skip.
    if (inputSilent && isSilent (output, n))
        quiet = std::min (quiet + n, tailSamples);
    else
        quiet = 0;
}
