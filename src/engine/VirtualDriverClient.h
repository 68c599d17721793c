#pragma once

#include <platform/audio/VirtualDriver.h>

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class RealtimeWorker;

/** The program's side of the companion virtual audio driver: opens it, names its eight endpoints,
    starts and stops its stream, opens and closes endpoints, and runs two threads that react to the
    driver's events. The endpoint thread hands each open endpoint's half-buffer to the data callback and
    reports endpoints starting and stopping and each period's end; the tick thread passes the driver's
    status word on. Endpoints 0 and 1 are the ones applications record from (the callback fills their
    halves), 2 to 7 the ones they play to (the callback reads them).

    Threads: construction, destruction, the stream, the threads' start and stop and the endpoints' open
    and close run on the owner's thread. The callback setters, openEndpoint and closeEndpoint may run
    while both threads run: callbacks, contexts and each endpoint's buffer are atomics that a thread
    reads once per event, and an endpoint's open flag is stored last (release) and read first
    (acquire). Callbacks must accept a null context.

    A driver that runs the endpoints itself (a sound server, see VirtualDriver::runsEndpointThreads)
    hands every endpoint's cycle to this client on its own real-time thread in place of the two threads:
    the same callbacks run there, with each cycle's frames in place of a half-buffer. A period ends when
    an endpoint comes round again, and the endpoints that did not serve in it report stopped then. */
class VirtualDriverClient : private platform::audio::EndpointCycleHandler
{
public:
    /** (context, endpoint index, channels, half-buffer, half length in samples). */
    using DataCallback = void (*) (void* context, int index, int channels, float* half, int samples);
    /** (context, mask of the endpoints served in the period that ended). */
    using CycleCallback = void (*) (void* context, std::uint32_t mask);
    /** (context, endpoint index, started or stopped). */
    using StateCallback = void (*) (void* context, int index, bool started);
    /** (context, the driver's status word). */
    using TickCallback = void (*) (void* context, std::uint32_t value);

    static constexpr int numEndpoints = 8;
    static constexpr int defaultPeriodMs = 10;
    static constexpr int waitTimeoutMs = 100;

    /** Opens the driver, names the endpoints, starts the stream with a 10 ms period and both threads. */
    explicit VirtualDriverClient (std::unique_ptr<platform::audio::VirtualDriver> driver);
    ~VirtualDriverClient() override;

    /** Opens the driver when it is not open; true when it is open. */
    bool openDevice();
    void nameEndpoints();
    /** The system's identifier of the endpoint from its first "{" on; empty when unnamed. */
    juce::String getEndpointName (int index) const;
    /** Whether the driver runs the endpoints' cycles on its own clock (a sound server's graph). */
    bool runsOnDriverClock() const { return driver->runsEndpointThreads(); }

    /** The callback that every endpoint opened from now on takes. */
    void setDataCallback (DataCallback callback);
    /** Refused when the endpoint is open or the driver refuses; granted is the buffer's size in samples. */
    bool openEndpoint (int index, std::uint32_t& granted, void* context);
    void closeEndpoint (int index);
    /** Closes the eight endpoints in order, then the driver. */
    void closeAllEndpoints();

    /** True at once when the stream runs already; otherwise asks for a period of ms x 192. */
    bool startStream (int ms);
    void stopStream();
    /** The present period field (ms x 192; 0 while stopped). */
    std::uint32_t getPeriod() const { return startBlock.period; }

    void startThreads();
    /** Asks each thread to end and waits for it without a limit. */
    void stopThreads();
    /** Stops the threads and the stream, starts the stream with the new period and the threads. */
    void restart (int ms);

    void setCycleCallback (CycleCallback callback, void* context);
    void setEndpointStateCallback (StateCallback callback, void* context);
    void setTickCallback (TickCallback callback, void* context);

private:
    struct Endpoint
    {
        platform::audio::EndpointOpenBlock block; // owner's thread only
        std::atomic<DataCallback> callback { nullptr };
        std::atomic<void*> context { nullptr };
        std::atomic<float*> buffer { nullptr };
        std::atomic<std::uint32_t> granted { 0 };
        std::atomic<std::uint32_t*> position { nullptr };
        std::atomic<bool> open { false }; // stored last, read first
    };


    void endpointCycle (int index, float* samples, int frames) noexcept override;
    void endpointsGone() override;
    /** Reports the endpoints that stopped and the period's mask, and starts the next period. */
    void endPeriod();
    void endpointServed (int index);

    void endpointThreadLoop (const std::function<bool()>& shouldExit);
    void tickThreadLoop (const std::function<bool()>& shouldExit);
    void serveEndpoint (int index);

    std::unique_ptr<platform::audio::VirtualDriver> driver;
    std::array<Endpoint, numEndpoints> endpoints;
    std::array<juce::String, numEndpoints> names;
    platform::audio::DriverStartBlock startBlock;
    bool driverOpen = false;

    std::atomic<DataCallback> dataCallback { nullptr };
    std::atomic<CycleCallback> cycleCallback { nullptr };
    std::atomic<void*> cycleContext { nullptr };
    std::atomic<StateCallback> stateCallback { nullptr };
    std::atomic<void*> stateContext { nullptr };
    std::atomic<TickCallback> tickCallback { nullptr };
    std::atomic<void*> tickContext { nullptr };
    // The endpoint thread's, or with a driver that runs the endpoints the driver's real-time thread
    // (and its endpointsGone after that thread's last cycle): endpoints served in this period and the last.
    std::uint32_t servedNow = 0, servedBefore = 0;

    std::unique_ptr<RealtimeWorker> endpointThread, tickThread;

    JUCE_DECLARE_NON_COPYABLE (VirtualDriverClient)
};
