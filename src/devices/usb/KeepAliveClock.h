#pragma once

#include <atomic>
#include <cstdint>

/** When a USB microphone's keep-alive last went out, on the steady clock. Written by the keep-alive on
    the message thread or the poll thread, read by the poll thread; atomic. */
class KeepAliveClock
{
public:
    static constexpr std::int64_t intervalMs = 1000;

    /** Milliseconds on the steady clock. */
    static std::int64_t nowMs() noexcept;

    /** Records a keep-alive sent now. */
    void stamp() noexcept { lastMs.store (nowMs()); }
    /** Makes the next check due at once. */
    void makeDue() noexcept { lastMs.store (nowMs() - intervalMs); }
    /** True when at least intervalMs passed since the last stamp. */
    bool isDue() const noexcept { return nowMs() - lastMs.load() >= intervalMs; }

private:
    std::atomic<std::int64_t> lastMs { 0 };
};
