#pragma once

#include "TailDetector.h"

#include <sync/Property_Base.h>

#include <atomic>

/** Carries one observable setting from the thread that changes it to the audio thread.

    The source's changed signal stores the new value and raises `pending` (value first, both atomic);
    `drain`, called by the audio thread at the start of a block, re-emits the last stored value on
    `signal` once. Several changes between two drains deliver only the last one. */
template <typename T>
class ParameterRelay
{
public:
    /** deliverInitial: the first drain delivers the source's present value. */
    template <typename Mutex>
    explicit ParameterRelay (Property_Base<Mutex, T>& source, bool deliverInitial = true)
        : value (source.value)
    {
        connection = source.changed.connect ([this] (T v) { store (v); });
        pending.store (deliverInitial);
    }

    /** Message side (or whichever thread changed the source): keeps v for the next drain. */
    void store (T v) noexcept
    {
        value.exchange (v);
        pending.exchange (true);
        TailDetector::relayStores().fetch_add (1, std::memory_order_relaxed);
    }

    /** Audio side: emits the stored value when one is pending. Allocates nothing, takes no lock. */
    void drain()
    {
        // A plain load first: most blocks find nothing pending, and the exchange is a locked write.
        if (! pending.load (std::memory_order_acquire) || ! pending.exchange (false))
            return;

        const T v = value.load();
        if (! signal.blocked())
            signal (v);
    }

    /** The last stored value, for a reader that polls instead of draining (one atomic load). */
    T latest() const noexcept { return value.load(); }

    /** Emitted on the audio thread by `drain`; the processor attaches its parameter here. */
    sigslot::signal_st<T> signal;

private:
    std::atomic<T> value;              // written by the changing thread, read by drain
    std::atomic<bool> pending { false };
    sigslot::scoped_connection connection;

    JUCE_DECLARE_NON_COPYABLE (ParameterRelay)
};
