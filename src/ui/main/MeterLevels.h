#pragma once

#include <engine/PeakMeterCell.h>

#include <array>
#include <atomic>
#include <cstddef>

class MeterComponent;

/** The level readout of one mixer channel: one {hold, level} pair of linear amplitudes per audio
    channel, read from the mixer's meter cells (the slow peak is the hold, the fast peak the level)
    while the audio thread writes them. A readout without cells is empty and feeds nothing. It holds
    a pointer to cells the mixer owns, so it is cheap to copy and must not outlive the mixer.
    Message thread (reading a pair is wait-free). */
class MeterLevels
{
public:
    struct Pair
    {
        float hold;
        float level;
    };

    static_assert (std::atomic<float>::is_always_lock_free, "the meters read the audio thread's floats without a lock");

    /** An empty readout. */
    MeterLevels() = default;
    /** A channel's left and right cells (Mixer::getInputMeters, Mixer::masterMeters); null: empty. */
    explicit MeterLevels (const std::array<PeakMeterCell, 2>* cells) noexcept;
    /** count cells in a row, one pair each. */
    MeterLevels (const PeakMeterCell* cells, std::size_t count) noexcept;

    /** Number of pairs. */
    std::size_t size() const noexcept { return count; }
    /** Pair index (below size()), read with relaxed loads. */
    Pair get (std::size_t index) const noexcept;

    /** Feeds meter: with stereo and exactly two pairs, both levels and both holds; without stereo and
        at least one pair, pair 0's level and hold with 0 for the second bar; otherwise nothing.
        stereo is the channel's own flag, not the meter's. */
    void applyTo (MeterComponent& meter, bool stereo) const;

private:
    const PeakMeterCell* cells = nullptr;
    std::size_t count = 0;
};
