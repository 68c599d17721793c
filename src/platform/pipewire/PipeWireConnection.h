#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct pw_context;
struct pw_core;
struct pw_thread_loop;

namespace platform::audio
{
/** The program's one connection to the user's PipeWire server: one thread loop ("PipeWire"), its
    context and the core. Everything made on the core (streams, metadata) is made with the loop locked
    (ScopedLock). When the server goes away (stopped or restarted) the listeners drop what they made,
    and a thread of the connection tries again every 500 ms; once connected the listeners make it
    again. A connection that finds no server at construction stays without one and never retries: the
    program then runs without the server. */
class PipeWireConnection
{
public:
    /** Told about the server going and coming back, on the connection's retry thread with the loop
        locked. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The old core is about to be dropped: destroy everything made on it. */
        virtual void connectionLost() = 0;
        /** A new core is connected: make again what is wanted. */
        virtual void connectionRestored() = 0;
    };

    /** Holds the loop's lock (recursive) while it lives. */
    class ScopedLock
    {
    public:
        explicit ScopedLock (PipeWireConnection& c);
        ~ScopedLock();
        ScopedLock (const ScopedLock&) = delete;
        ScopedLock& operator= (const ScopedLock&) = delete;

    private:
        pw_thread_loop* loop;
    };

    static constexpr int retryIntervalMs = 500;
    static constexpr int roundTripTimeoutMs = 2000;

    /** Starts the loop and connects to the server that the environment names (PIPEWIRE_RUNTIME_DIR or
        XDG_RUNTIME_DIR, PIPEWIRE_REMOTE). */
    PipeWireConnection();
    ~PipeWireConnection();

    PipeWireConnection (const PipeWireConnection&) = delete;
    PipeWireConnection& operator= (const PipeWireConnection&) = delete;

    /** Whether the server answers now (any thread). */
    bool isConnected() const noexcept { return connected.load (std::memory_order_acquire); }
    /** Whether a server answered at construction: the program runs on it, retrying after losses. */
    bool wasFound() const noexcept { return found; }
    /** How many times the connection came back after a loss. */
    int getReconnections() const noexcept { return reconnections.load(); }

    /** The core; null while the server is gone. Loop locked. */
    pw_core* getCore() const noexcept { return core; }
    pw_thread_loop* getLoop() const noexcept { return loop; }

    /** Waits until the server has handled everything sent before; false on a loss or after
        roundTripTimeoutMs. Loop locked, never on the loop's own thread. */
    bool roundTrip();

    /** Loop locked by the calls themselves. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    static void onCoreDone (void* data, unsigned id, int seq);
    static void onCoreError (void* data, unsigned id, int seq, int res, const char* message);

    bool connectCore();
    void dropCore();
    void retryLoop();

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;                 // loop locked
    struct CoreHook;
    CoreHook* coreHook = nullptr;            // loop locked
    int pendingSeq = -1, doneSeq = -1;       // loop locked
    std::vector<Listener*> listeners;        // loop locked
    bool found = false;
    std::atomic<bool> connected { false };
    std::atomic<int> reconnections { 0 };

    // The retry thread waits on these for a loss or the end.
    std::mutex retryLock;
    std::condition_variable retryWake;
    bool lossPending = false, exitRequested = false;
    std::thread retryThread;
};
} // namespace platform::audio
