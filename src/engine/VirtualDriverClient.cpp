/*
 * Connects a virtual audio driver's events to client callbacks. In one mode two worker threads
 * wait for the driver: one serves endpoint half-buffers and closes periods, the other forwards the
 * status word. In the other mode the driver calls endpointCycle itself and the workers stay
 * stopped. Both modes share two bit masks, the endpoints served in this period and in the last,
 * from which starts and stops are derived. Threads must be stopped before the stream they wait on
 * is stopped.
 */
#include "VirtualDriverClient.h"

#include "RealtimeWorker.h"

#include <platform/audio/RealtimeScope.h>

#include <functional>

namespace
{
// Reads the second word of the area, not the first; both the endpoint position and the driver
// status are taken this way.
std::uint32_t readWord (std::uint32_t* area)
{
    // The driver writes this word from its own side at any time.
    return std::atomic_ref<std::uint32_t> (area[1]).load (std::memory_order_acquire);
}
} // namespace

VirtualDriverClient::VirtualDriverClient (std::unique_ptr<platform::audio::VirtualDriver> d)
    : driver (d != nullptr ? std::move (d) : std::make_unique<platform::audio::NoVirtualDriver>())
{
    for (int i = 0; i < numEndpoints; ++i)
    {
        // The first two endpoints get sub-indices 0 and 1, the other six start again at 0:
        // endpoint 2 gets 0 and endpoint 7 gets 5.
        endpoints[static_cast<size_t> (i)].block.subIndex = static_cast<std::uint32_t> (i < 2 ? i : i - 2);
        // The event number equals the endpoint index, which is how endpointThreadLoop tells which
        // endpoint to serve.
        endpoints[static_cast<size_t> (i)].block.event = static_cast<std::uint64_t> (i);
    }
    startBlock.cycleEvent = platform::audio::VirtualDriver::cycleEventId;
    startBlock.tickEvent = platform::audio::VirtualDriver::tickEventId;

    // Registered before the driver is opened, so the handler is in place for the first cycle.
    if (driver->runsEndpointThreads())
        driver->setCycleHandler (this);

    endpointThread = std::make_unique<RealtimeWorker> ("VirtualDriverEndpoints", [this] (const auto& exit) { endpointThreadLoop (exit); });
    tickThread = std::make_unique<RealtimeWorker> ("VirtualDriverTick", [this] (const auto& exit) { tickThreadLoop (exit); });

    openDevice();
    nameEndpoints();
    if (startBlock.period == 0)
    {
        startBlock.period = defaultPeriodMs * 192;
        // A refusal puts the period back to 0, the value that means stopped throughout this class.
        if (! driver->startStream (startBlock))
            startBlock.period = 0;
    }
    startThreads();
}

VirtualDriverClient::~VirtualDriverClient()
{
    // The loops use the endpoint buffers and the status area, so they have to end before the
    // stream, the endpoints and the driver are closed.
    stopThreads();
    stopStream();
    for (int i = 0; i < numEndpoints; ++i)
        closeEndpoint (i);
    driver->close();
    driverOpen = false;
    // Removed last, so the driver still has its handler while it closes.
    driver->setCycleHandler (nullptr);
}

bool VirtualDriverClient::openDevice()
{
    if (! driverOpen)
        driverOpen = driver->open();
    return driverOpen;
}

void VirtualDriverClient::nameEndpoints()
{
    if (! driverOpen)
        return;

    for (int i = 0; i < numEndpoints; ++i)
    {
        const auto identifier = driver->getEndpointIdentifier (i);
        if (identifier.isEmpty())
            continue;
        // Whatever precedes the brace is dropped: "abc{1}" becomes "{1}". An identifier without a
        // brace is kept whole.
        const int brace = identifier.indexOfChar ('{');
        names[static_cast<size_t> (i)] = brace >= 0 ? identifier.substring (brace) : identifier;
    }
}

juce::String VirtualDriverClient::getEndpointName (int index) const
{
    return index >= 0 && index < numEndpoints ? names[static_cast<size_t> (index)] : juce::String();
}

void VirtualDriverClient::setDataCallback (DataCallback callback)
{
    dataCallback.store (callback);
}

bool VirtualDriverClient::openEndpoint (int index, std::uint32_t& granted, void* context)
{
    if (index < 0 || index >= numEndpoints)
        return false;

    auto& e = endpoints[static_cast<size_t> (index)];
    if (e.open.load (std::memory_order_acquire))
        return false;

    // The block carries the request in and the answer out: 4096 is what is asked for, and
    // bufferSize, buffer and position are read back after the driver accepts.
    e.block.sampleRate = 48000;
    e.block.channels = 2;
    e.block.buffer = 0;
    e.block.bufferSize = 4096;
    e.block.position = 0;
    if (! driver->openEndpoint (index, e.block))
        return false;

    granted = e.block.bufferSize;
    e.buffer.store (reinterpret_cast<float*> (e.block.buffer));
    e.granted.store (e.block.bufferSize);
    e.position.store (reinterpret_cast<std::uint32_t*> (e.block.position));
    e.callback.store (dataCallback.load());
    e.context.store (context);
    // Publishes the fields above: a thread that sees the flag set with acquire also sees the
    // buffer, size, position, callback and context stored before it.
    e.open.store (true, std::memory_order_release);
    return true;
}

void VirtualDriverClient::closeEndpoint (int index)
{
    if (index < 0 || index >= numEndpoints)
        return;

    auto& e = endpoints[static_cast<size_t> (index)];
    if (! e.open.load (std::memory_order_acquire))
        return;

    driver->closeEndpoint (index);
    e.open.store (false, std::memory_order_release);
    e.callback.store (nullptr);
    e.context.store (nullptr);
}

void VirtualDriverClient::closeAllEndpoints()
{
    for (int i = 0; i < numEndpoints; ++i)
        closeEndpoint (i);
    driver->close();
    driverOpen = false;
}

bool VirtualDriverClient::startStream (int ms)
{
    // A running stream keeps its period whatever ms asks for; changing it takes restart.
    if (startBlock.period != 0)
        return true;

    // 10 ms gives 1920. The field doubles as the running flag, so ms must be above 0.
    startBlock.period = static_cast<std::uint32_t> (ms * 192);
    if (! driver->startStream (startBlock))
    {
        startBlock.period = 0;
        return false;
    }
    return true;
}

void VirtualDriverClient::stopStream()
{
    if (startBlock.period == 0)
        return;
    driver->stopStream();
    startBlock.period = 0;
}

void VirtualDriverClient::startThreads()
{
    // The driver's own thread calls endpointCycle in this mode, so the workers must not run beside
    // it and share the masks. The tick callback is not called either, as only the tick thread does
    // that.
    if (driver->runsEndpointThreads())
        return;
    endpointThread->start();
    tickThread->start();
}

void VirtualDriverClient::stopThreads()
{
    endpointThread->stop();
    tickThread->stop();
}

void VirtualDriverClient::restart (int ms)
{
    // The threads end first because they wait on the stream's events, and the stream must be
    // stopped or startStream would return without applying the new period.
    stopThreads();
    stopStream();
    startStream (ms);
    startThreads();
}

void VirtualDriverClient::setCycleCallback (CycleCallback callback, void* context)
{
    // The context goes first: the thread loads the callback before the context, so a new callback
    // is never paired with the context from before this call.
    cycleContext.store (context);
    cycleCallback.store (callback);
}

void VirtualDriverClient::setEndpointStateCallback (StateCallback callback, void* context)
{
    stateContext.store (context);
    stateCallback.store (callback);
}

void VirtualDriverClient::setTickCallback (TickCallback callback, void* context)
{
    tickContext.store (context);
    tickCallback.store (callback);
}

void VirtualDriverClient::endpointThreadLoop (const std::function<bool()>& shouldExit)
{
    // With empty masks, the first service of each endpoint after a thread start is reported as
    // started.
    servedNow = servedBefore = 0;

    while (! shouldExit())
    {
        // A timeout matches neither branch below and only leads back to the exit check, so a stop
        // request waits for about 100 ms at most when the driver is quiet.
        const int which = driver->waitForEndpointOrCycle (waitTimeoutMs);
        const platform::audio::RealtimeScope realtime;

        if (which >= 0 && which < numEndpoints)
        {
            // Runs even for an endpoint that is not open here: it counts in the period's mask,
            // although serveEndpoint then hands over no data.
            endpointServed (which);
            serveEndpoint (which);
        }
        else if (which == platform::audio::VirtualDriver::cycleEventId)
        {
            endPeriod();
        }
    }
}

void VirtualDriverClient::endpointServed (int index)
{
    // Started once per period: a second half in the same period is no new start.
    const auto bit = 1u << index;
    // Reported only if the endpoint was idle in the last period too: one served in both periods is
    // simply still running.
    if ((servedBefore & bit) == 0 && (servedNow & bit) == 0)
        if (auto state = stateCallback.load())
            state (stateContext.load(), index, true);
    servedNow |= bit;
}

void VirtualDriverClient::endPeriod()
{
    // Stopped means served in the last period but not in this one: with 0b0101 before and 0b0001
    // now, endpoint 2 is reported.
    if (servedNow != servedBefore)
        if (auto state = stateCallback.load())
        {
            auto* context = stateContext.load();
            for (int j = 0; j < numEndpoints; ++j)
                if ((servedBefore & (1u << j)) != 0 && (servedNow & (1u << j)) == 0)
                    state (context, j, false);
        }

    // Comes after the stop reports, and runs for an empty period as well, with a mask of 0.
    if (auto cycle = cycleCallback.load())
        cycle (cycleContext.load(), servedNow);
    // The finished period becomes the reference for the next; without this shift, starts and stops
    // could not be told from continued service.
    servedBefore = servedNow;
    servedNow = 0;
}

void VirtualDriverClient::endpointCycle (int index, float* samples, int frames) noexcept
{
    const platform::audio::RealtimeScope realtime;
    if (index < 0 || index >= numEndpoints || samples == nullptr || frames <= 0)
        return;

    // The server runs one cycle of every endpoint per period: an endpoint that comes round again
    // begins the next period.
    if ((servedNow & (1u << index)) != 0)
        endPeriod();
    // Has to follow the period check above, which would otherwise find this endpoint's own bit and
    // end a period on every cycle.
    endpointServed (index);

    auto& e = endpoints[static_cast<size_t> (index)];
    if (! e.open.load (std::memory_order_acquire))
        return;
    // The length counts samples over both channels: 480 frames are passed as 960.
    if (auto callback = e.callback.load())
        callback (e.context.load(), index, 2, samples, frames * 2);
}

void VirtualDriverClient::endpointsGone()
{
    // Everything that served stops now: this period and the last end at once.
    servedBefore |= servedNow;
    // With this mask empty and the last one holding both periods, endPeriod reports every endpoint
    // as stopped and passes a mask of 0; both masks are then empty for a later start.
    servedNow = 0;
    endPeriod();
}

void VirtualDriverClient::serveEndpoint (int index)
{
    auto& e = endpoints[static_cast<size_t> (index)];
    if (! e.open.load (std::memory_order_acquire))
        return;

    auto* buffer = e.buffer.load();
    auto* position = e.position.load();
    // Half the granted size, in samples over both channels: 4096 gives 2048. Position 2047 then
    // selects the second half, starting at sample 2048, and position 2048 selects the first.
    const auto half = e.granted.load() / 2;
    if (buffer == nullptr || position == nullptr || half == 0)
        return;

    // While the driver works in the first half the client serves the second, and the other way round.
    const std::uint32_t h = readWord (position) < half ? 1 : 0;
    if (auto callback = e.callback.load())
        callback (e.context.load(), index, 2, buffer + h * half, static_cast<int> (half));
}

void VirtualDriverClient::tickThreadLoop (const std::function<bool()>& shouldExit)
{
    while (! shouldExit())
    {
        // A timeout only returns to the exit check, so a missing tick does not delay the thread's
        // end for long.
        if (! driver->waitForTick (waitTimeoutMs))
            continue;
        const platform::audio::RealtimeScope realtime;

        auto tick = tickCallback.load();
        // Read again on each tick; while no status area is set, the tick is dropped.
        auto* area = reinterpret_cast<std::uint32_t*> (startBlock.statusArea);
        if (tick != nullptr && area != nullptr)
            tick (tickContext.load(), readWord (area));
    }
}
