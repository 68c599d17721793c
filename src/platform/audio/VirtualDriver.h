#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace platform::audio
{
/** The request that starts the driver's stream (40 bytes, the driver's own layout). */
struct DriverStartBlock
{
    std::uint32_t version = 256;
    std::uint32_t reserved0 = 0;
    /** The event the driver signals once per period (its id, see VirtualDriver). */
    std::uint64_t cycleEvent = 0;
    /** The event the driver signals for the tick. */
    std::uint64_t tickEvent = 0;
    /** Milliseconds x 192; 0 while the stream is stopped. */
    std::uint32_t period = 0;
    std::uint32_t reserved1 = 0;
    /** Written back by the driver: a status area whose second 32-bit word goes to the tick. */
    std::uint64_t statusArea = 0;
};
static_assert (sizeof (DriverStartBlock) == 40);

/** The request that opens one of the eight endpoints (48 bytes). */
struct EndpointOpenBlock
{
    /** The endpoint index for 0 and 1, index - 2 for 2 to 7. */
    std::uint32_t subIndex = 0;
    std::uint32_t reserved0 = 0;
    /** The event the driver signals when a half-buffer is ready (its id). */
    std::uint64_t event = 0;
    std::uint32_t sampleRate = 48000;
    std::uint32_t channels = 2;
    /** Written back: the shared buffer of interleaved floats. */
    std::uint64_t buffer = 0;
    /** Samples asked for; the driver writes back the samples it grants. */
    std::uint32_t bufferSize = 4096;
    std::uint32_t reserved1 = 0;
    /** Written back: an area whose second 32-bit word is the driver's sample position in the buffer. */
    std::uint64_t position = 0;
};
static_assert (sizeof (EndpointOpenBlock) == 48);

/** Receives the endpoints' audio from a driver that runs them on threads of its own (a sound server's
    process callbacks) in place of signalling events for the client's threads. */
class EndpointCycleHandler
{
public:
    virtual ~EndpointCycleHandler() = default;

    /** One process cycle of endpoint index: frames frames of two interleaved channels, to fill for
        endpoints 0 and 1 and to read for 2 to 7. Called on the driver's real-time thread, one call at a
        time: it must not allocate, lock or block. */
    virtual void endpointCycle (int index, float* samples, int frames) noexcept = 0;
    /** Every endpoint stopped at once (the server went away). Called after the last endpointCycle of
        the streams that went, on a thread that is not the real-time one. */
    virtual void endpointsGone() = 0;
};

/** The companion virtual audio driver, as its client speaks to it: open and close, six requests, the
    endpoints' names and three kinds of events. Events are named by ids: endpoint i is i (0 to 7), the
    cycle event 8, the tick event 9; the client writes these ids into the blocks and the driver
    signals them, from threads of its own if it likes. Events are auto-reset: a wait that returns one
    consumes it. Every call may come from any thread. */
class VirtualDriver
{
public:
    static constexpr int cycleEventId = 8;
    static constexpr int tickEventId = 9;

    virtual ~VirtualDriver() = default;

    /** Opens the driver when it is not open; true when it is open. */
    virtual bool open() = 0;
    virtual void close() = 0;

    /** Endpoints 0 and 1 (applications record from them) and 2 to 7 (applications play to them). */
    virtual bool openEndpoint (int index, EndpointOpenBlock& block) = 0;
    virtual bool closeEndpoint (int index) = 0;
    virtual bool startStream (DriverStartBlock& block) = 0;
    virtual bool stopStream() = 0;

    /** The system's identifier of endpoint index; empty when the driver cannot tell. */
    virtual juce::String getEndpointIdentifier (int index) = 0;

    /** Waits up to timeoutMs for an endpoint event or the cycle event; the lowest signalled id, or -1. */
    virtual int waitForEndpointOrCycle (int timeoutMs) = 0;
    /** Waits up to timeoutMs for the tick event. */
    virtual bool waitForTick (int timeoutMs) = 0;

    /** Whether the driver hands the endpoints' audio to an EndpointCycleHandler from threads of its own;
        the client then runs no threads, and the waits are never called. */
    virtual bool runsEndpointThreads() const { return false; }
    /** The handler of the cycles (nullptr: none). Set before any endpoint opens, cleared after the last
        one closed. */
    virtual void setCycleHandler (EndpointCycleHandler*) {}
};

/** No driver: nothing opens, every request fails, and the waits only pass their time. */
class NoVirtualDriver final : public VirtualDriver
{
public:
    bool open() override { return false; }
    void close() override {}
    bool openEndpoint (int, EndpointOpenBlock&) override { return false; }
    bool closeEndpoint (int) override { return false; }
    bool startStream (DriverStartBlock&) override { return false; }
    bool stopStream() override { return false; }
    juce::String getEndpointIdentifier (int) override { return {}; }
    int waitForEndpointOrCycle (int timeoutMs) override;
    bool waitForTick (int timeoutMs) override;

private:
    juce::WaitableEvent never;
};
} // namespace platform::audio
