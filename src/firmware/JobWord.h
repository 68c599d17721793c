#pragma once

#include <atomic>
#include <cstdint>

/** A background job's state together with the number of the run it belongs to, in one atomic word.
    The job's owner begins a run from its thread with restart; each step reads the word once and
    commits its next state by compare-exchange from what it read, so a start that comes while a step
    runs (a new run) wins over that step's result. Any thread; lock-free. */
class JobWord
{
public:
    /** One reading of the word. */
    struct Seen
    {
        std::uint32_t run = 0;
        int state = 0;
        std::uint64_t word = 0;
    };

    Seen load() const noexcept { return unpack (word.load()); }

    /** Begins a new run in state. */
    void restart (int state) noexcept
    {
        auto current = word.load();
        while (! word.compare_exchange_weak (current, pack (unpack (current).run + 1, state)))
        {
        }
    }

    /** Moves the run that was seen to next; false, changing nothing, when the word moved on since. */
    bool commit (Seen& seen, int next) noexcept
    {
        auto expected = seen.word;
        if (! word.compare_exchange_strong (expected, pack (seen.run, next)))
            return false;
        seen = unpack (pack (seen.run, next));
        return true;
    }

private:
    static constexpr std::uint64_t pack (std::uint32_t run, int state) noexcept
    {
        return static_cast<std::uint64_t> (run) << 32 | static_cast<std::uint32_t> (state);
    }

    static constexpr Seen unpack (std::uint64_t w) noexcept
    {
        return { static_cast<std::uint32_t> (w >> 32), static_cast<int> (static_cast<std::uint32_t> (w)), w };
    }

    std::atomic<std::uint64_t> word { 0 };
};
