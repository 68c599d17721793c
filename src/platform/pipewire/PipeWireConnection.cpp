/*
 * Holds one link to the PipeWire server and brings it back after a loss. Requests go out under the
 * loop's lock, answers come back on the loop's thread through onCoreDone and onCoreError, and
 * roundTrip joins the two by waiting for the matching sequence number. A loss passes from
 * onCoreError to retryLoop through lossPending; that thread has the listeners let go, drops the
 * core and connects again. Where both locks are needed, the loop's lock is taken before retryLock.
 */
#include "PipeWireConnection.h"

#include <pipewire/pipewire.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace platform::audio
{
struct PipeWireConnection::CoreHook
{
    spa_hook hook {};
    pw_core_events events {};
};

PipeWireConnection::ScopedLock::ScopedLock (PipeWireConnection& c) : loop (c.loop)
{
    pw_thread_loop_lock (loop);
}

PipeWireConnection::ScopedLock::~ScopedLock()
{
    pw_thread_loop_unlock (loop);
}

PipeWireConnection::PipeWireConnection()
{
    pw_init (nullptr, nullptr);
    loop = pw_thread_loop_new ("PipeWire", nullptr);
    context = pw_context_new (pw_thread_loop_get_loop (loop), nullptr, 0);
    pw_thread_loop_start (loop);

    {
        ScopedLock lock (*this);
        found = context != nullptr && connectCore();
    }

    if (found)
        retryThread = std::thread ([this] { retryLoop(); });
}

PipeWireConnection::~PipeWireConnection()
{
    {
        std::lock_guard guard (retryLock);
        exitRequested = true;
    }
    retryWake.notify_all();
    // Joined with the loop unlocked, since the thread may need that lock to finish its pass.
    if (retryThread.joinable())
        retryThread.join();

    {
        ScopedLock lock (*this);
        dropCore();
    }
    // Stopping waits for the loop's thread, so the lock must be free here. The context uses the
    // loop and goes before it.
    pw_thread_loop_stop (loop);
    if (context != nullptr)
        pw_context_destroy (context);
    pw_thread_loop_destroy (loop);
    pw_deinit();
}

bool PipeWireConnection::connectCore()
{
    core = pw_context_connect (context, nullptr, 0);
    if (core == nullptr)
        return false;

    coreHook = new CoreHook();
    coreHook->events.version = PW_VERSION_CORE_EVENTS;
    coreHook->events.done = &PipeWireConnection::onCoreDone;
    coreHook->events.error = &PipeWireConnection::onCoreError;
    pw_core_add_listener (core, &coreHook->hook, &coreHook->events, this);

    // The socket can accept before the server serves: only an answer counts.
    connected.store (true, std::memory_order_release);
    // roundTrip refuses while connected is false, hence the store before it; dropCore takes it
    // back if no answer comes.
    if (! roundTrip())
    {
        dropCore();
        return false;
    }
    return true;
}

void PipeWireConnection::dropCore()
{
    connected.store (false, std::memory_order_release);
    if (core == nullptr)
        return;

    // The hook is unlinked before the disconnect and before its memory is freed, so no event can
    // reach a half-dropped core.
    spa_hook_remove (&coreHook->hook);
    pw_core_disconnect (core);
    core = nullptr;
    delete coreHook;
    coreHook = nullptr;
}

bool PipeWireConnection::roundTrip()
{
    if (core == nullptr || ! isConnected())
        return false;

    pendingSeq = pw_core_sync (core, PW_ID_CORE, 0);
    timespec deadline {};
    // The deadline is absolute: a signal meant for something else wakes the wait without
    // prolonging the 2000 ms.
    pw_thread_loop_get_time (loop, &deadline, static_cast<int64_t> (roundTripTimeoutMs) * SPA_NSEC_PER_MSEC);

    while (doneSeq != pendingSeq)
    {
        if (! isConnected())
            return false;
        if (pw_thread_loop_timed_wait_full (loop, &deadline) != 0)
            return doneSeq == pendingSeq;
    }
    return true;
}

void PipeWireConnection::addListener (Listener* listener)
{
    ScopedLock lock (*this);
    listeners.push_back (listener);
}

void PipeWireConnection::removeListener (Listener* listener)
{
    ScopedLock lock (*this);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void PipeWireConnection::onCoreDone (void* data, unsigned id, int seq)
{
    auto* self = static_cast<PipeWireConnection*> (data);
       if (id == PW_ID_CORE)
    {
        self->doneSeq = seq;        pw_thread_loop_signal (self->loop, false);
    }
}

void PipeWireConnection::onCoreError (void* data, unsigned id, int, int res, const char*)
{
    // Errors of single objects (a refused stream) arrive here too; only a broken pipe loses the server.
    auto* self = static_cast<PipeWireConnection*> (data);
       if (id != PW_ID_CORE || res != -EPIPE)
        return;

    // Cleared before the signal, so that a roundTrip woken by it sees the loss instead of waiting
    // on.
    self->connected.store (false, std::memory_order_release);
    pw_thread_loop_signal (self->loop, false);
    {
        std::lock_guard guard (self->retryLock);
        self->lossPending = true;
    }
    self->retryWake.notify_all();
}

void PipeWireConnection::retryLoop()
{
    std::unique_lock guard (retryLock);
    for (;;)
    {
        retryWake.wait (guard, [this] { return exitRequested || lossPending; });
        if (exitRequested)
            return;
        lossPending = false;
        // Released before the loop's lock is taken: onCoreError takes retryLock with the loop
        // locked, and the opposite order here could deadlock.
        guard.unlock();

        {
            ScopedLock lock (*this);
            for (auto* listener : listeners)
                listener->connectionLost();
            dropCore();
        }

        for (;;)
        {
            guard.lock();
            // Only an exit ends this wait early, so even the first attempt comes a full 500 ms
            // after the drop.
            if (retryWake.wait_for (guard, std::chrono::milliseconds (retryIntervalMs), [this] { return exitRequested; }))
                return;
            // A loss reported by the core being dropped is no new loss.
            lossPending = false;
            guard.unlock();

            ScopedLock lock (*this);
            if (connectCore())
            {
                ++reconnections;
                for (auto* listener : listeners)
                    listener->connectionRestored();
                break;
            }
        }
        // A loss during connectionRestored leaves lossPending set, so the outer wait returns at
        // once and handles it.
        guard.lock();
    }
}
} // namespace platform::audio
