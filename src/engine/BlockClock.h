#pragma once

#include <cstdint>

/** The pacing of the audio clock, apart from its thread so it can be driven with any time: blocks of b
    frames fall due every P = b x f / 48000 counter ticks. A clock that has fallen four periods behind
    starts again from now rather than catching up; a block whose tick could not run (its lock was
    busy) stays due. A block size of 0 never ticks. One thread. */
class BlockClock
{
public:
    enum class Pass
    {
        restarted,      // a new block size: the period starts now
        resynchronised, // four or more periods late (or paused): starts again from now, no tick
        waiting,        // the next block is not due yet
        ticked,         // the block ran; the next falls due one period on
        skipped         // the block was due but could not run; it stays due
    };

    BlockClock (std::int64_t frequency, std::int64_t start) noexcept : ticksPerSecond (frequency), t0 (start) {}

    /** One pass at time now with the current block size; tryTick (frames) runs the block and answers
        false when it could not. */
    template <typename TryTick>
    Pass pass (std::uint32_t blockSize, std::int64_t now, TryTick&& tryTick)
    {
        if (blockSize != frames)
        {
            frames = blockSize;
            period = static_cast<std::int64_t> (frames) * ticksPerSecond / 48000;
            t0 = now;
            return Pass::restarted;
        }

        const auto d = now - t0;
        if (d >= 4 * period)
        {
            t0 = now;
            return Pass::resynchronised;
        }
        if (d < period)
            return Pass::waiting;
        if (! tryTick (frames))
            return Pass::skipped;
        t0 += period;
        return Pass::ticked;
    }

    std::int64_t getPeriod() const noexcept { return period; }
    std::uint32_t getBlockSize() const noexcept { return frames; }
    /** Moves the next deadline by ticks (later when positive): the blocks follow another clock. */
    void shift (std::int64_t ticks) noexcept { t0 += ticks; }
    /** When the next block falls due. */
    std::int64_t getDeadline() const noexcept { return t0 + period; }

private:
    std::int64_t ticksPerSecond;
    std::int64_t t0;
    std::uint32_t frames = 0;
    std::int64_t period = 0;
};
