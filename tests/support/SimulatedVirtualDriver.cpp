/*
 * Plays the virtual audio driver for a test: the client opens endpoints, starts the stream and
 * waits, while the test stores positions and raises events from any thread. Both sides meet in one
 * bit mask in which an event id is a bit: signal sets it and wakes the waiters, and a wait clears
 * the bit it returns for. The addresses written into the blocks point into this object, so it must
 * outlive the client's use of them. Open an endpoint before signalling its half, because the event
 * id comes from the open block and is 0 until then.
 */
#include "SimulatedVirtualDriver.h"

#include <atomic>
#include <chrono>

namespace testsupport
{
SimulatedVirtualDriver::SimulatedVirtualDriver() = default;

void SimulatedVirtualDriver::setPresent (bool p)
{
    std::lock_guard guard (lock);
    present = p;
}

void SimulatedVirtualDriver::setGrantedSize (std::uint32_t samples)
{
    std::lock_guard guard (lock);
    grantedSize = samples;
}

void SimulatedVirtualDriver::setEndpointIdentifier (int index, juce::String identifier)
{
    std::lock_guard guard (lock);
    identifiers.at (static_cast<size_t> (index)) = std::move (identifier);
}

void SimulatedVirtualDriver::signalHalf (int index, std::uint32_t position)
{
    std::uint64_t event = 0;
    {
        std::lock_guard guard (lock);
        // The position is stored before the event is raised, so a client woken by the event
        // already finds the new value.
        std::atomic_ref<std::uint32_t> (positions.at (static_cast<size_t> (index))[1]).store (position, std::memory_order_release);
        event = events[static_cast<size_t> (index)];
    }
    // Called after the guard's scope has ended, because signal locks the same non-recursive mutex.
    signal (static_cast<int> (event));
}

void SimulatedVirtualDriver::signalCycle() { signal (cycleEventId); }

void SimulatedVirtualDriver::signalTick (std::uint32_t value)
{
    std::atomic_ref<std::uint32_t> (status[1]).store (value, std::memory_order_release);
    signal (tickEventId);
}

void SimulatedVirtualDriver::signal (int id)
{
    {
        std::lock_guard guard (lock);
        // Signals do not queue: raising an id twice before a wait leaves one set bit, and so one
        // wake-up.
        signalled |= 1u << id;
    }
    wake.notify_all();
}

std::vector<std::string> SimulatedVirtualDriver::getRequests() const
{
    std::lock_guard guard (lock);
    return requests;
}

void SimulatedVirtualDriver::clearRequests()
{
    std::lock_guard guard (lock);
    requests.clear();
}

float* SimulatedVirtualDriver::getBuffer (int index)
{
    std::lock_guard guard (lock);
    auto& b = buffers.at (static_cast<size_t> (index));
    return b.empty() ? nullptr : b.data();
}

std::uint64_t SimulatedVirtualDriver::getEndpointEvent (int index) const
{
    std::lock_guard guard (lock);
    return events.at (static_cast<size_t> (index));
}

bool SimulatedVirtualDriver::open()
{
    std::lock_guard guard (lock);
    isOpen = present;
    return isOpen;
}

void SimulatedVirtualDriver::close()
{
    std::lock_guard guard (lock);
    isOpen = false;
}

bool SimulatedVirtualDriver::openEndpoint (int index, platform::audio::EndpointOpenBlock& block)
{
    std::lock_guard guard (lock);
    if (! isOpen || index < 0 || index > 7)
        return false;

    requests.push_back ("open " + std::to_string (index));
    auto& buffer = buffers[static_cast<size_t> (index)];
    // A buffer stays where it is once made: the client's thread may still be reading a closed one.
    if (buffer.size() < grantedSize)
        buffer.assign (grantedSize, 0.0f);
    events[static_cast<size_t> (index)] = block.event;
    block.buffer = reinterpret_cast<std::uint64_t> (buffer.data());
    // The grant can be smaller than the vector: 1024 samples granted first and 512 on reopening
    // leave 1024 floats with their old contents, while the block says 512.
    block.bufferSize = grantedSize;
    block.position = reinterpret_cast<std::uint64_t> (positions[static_cast<size_t> (index)].data());
    return true;
}

bool SimulatedVirtualDriver::closeEndpoint (int index)
{
    std::lock_guard guard (lock);
    // Logged even when the driver is closed, unlike open and start requests, which are logged once
    // accepted.
    requests.push_back ("close " + std::to_string (index));
    return isOpen;
}

bool SimulatedVirtualDriver::startStream (platform::audio::DriverStartBlock& block)
{
    std::lock_guard guard (lock);
    if (! isOpen)
        return false;
    requests.push_back ("start " + std::to_string (block.period));
    block.statusArea = reinterpret_cast<std::uint64_t> (status.data());
    return true;
}

bool SimulatedVirtualDriver::stopStream()
{
    std::lock_guard guard (lock);
    requests.push_back ("stop");
    return isOpen;
}

juce::String SimulatedVirtualDriver::getEndpointIdentifier (int index)
{
    std::lock_guard guard (lock);
    return identifiers.at (static_cast<size_t> (index));
}

int SimulatedVirtualDriver::waitForEndpointOrCycle (int timeoutMs)
{
    std::unique_lock guard (lock);
    constexpr std::uint32_t mask = 0x1FF; // endpoints 0 to 7 and the cycle
    // The predicate makes an event raised before the call count, so the wait then returns at once.
    if (! wake.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return (signalled & mask) != 0; }))
        return -1;

    // The lowest id wins and the others stay pending: with bits 2 and 8 set, this call returns 2
    // and the next returns 8.
    for (int id = 0; id < 9; ++id)
        if ((signalled & (1u << id)) != 0)
        {
            signalled &= ~(1u << id);
            return id;
        }
    return -1;
}

bool SimulatedVirtualDriver::waitForTick (int timeoutMs)
{
    std::unique_lock guard (lock);
    const auto bit = 1u << tickEventId;
    if (! wake.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return (signalled & bit) != 0; }))
        return false;
    signalled &= ~bit;
    return true;
}
} // namespace testsupport
