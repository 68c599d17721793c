#pragma once

#include <platform/audio/VirtualDriver.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace testsupport
{
/** A virtual driver that tests drive: it grants a chosen buffer size, writes the buffer, position and
    status pointers back into the blocks, and signals halves, cycles and ticks when told, from the
    test's thread or any other. Every request is logged ("open 0", "close 3", "start 1920", "stop"). */
class SimulatedVirtualDriver final : public platform::audio::VirtualDriver
{
public:
    SimulatedVirtualDriver();

    /** Whether open() finds the driver. */
    void setPresent (bool present);
    /** Samples granted to each endpoint from now on. */
    void setGrantedSize (std::uint32_t samples);
    void setEndpointIdentifier (int index, juce::String identifier);

    /** Endpoint index's half is ready; the driver's position is now position. */
    void signalHalf (int index, std::uint32_t position);
    void signalCycle();
    /** The status word becomes value, then the tick event is signalled. */
    void signalTick (std::uint32_t value);

    std::vector<std::string> getRequests() const;
    void clearRequests();
    /** The endpoint's shared buffer (empty while it is closed). */
    float* getBuffer (int index);
    /** The event ids the client wrote into the blocks. */
    std::uint64_t getEndpointEvent (int index) const;

    bool open() override;
    void close() override;
    bool openEndpoint (int index, platform::audio::EndpointOpenBlock& block) override;
    bool closeEndpoint (int index) override;
    bool startStream (platform::audio::DriverStartBlock& block) override;
    bool stopStream() override;
    juce::String getEndpointIdentifier (int index) override;
    int waitForEndpointOrCycle (int timeoutMs) override;
    bool waitForTick (int timeoutMs) override;

private:
    void signal (int id);

    mutable std::mutex lock;
    std::condition_variable wake;
    bool present = true, isOpen = false;
    std::uint32_t grantedSize = 1024;
    std::uint32_t signalled = 0; // one bit per event id
    std::array<std::vector<float>, 8> buffers;
    std::array<std::array<std::uint32_t, 2>, 8> positions {};
    std::array<std::uint64_t, 8> events {};
    std::array<std::uint32_t, 2> status {};
    std::array<juce::String, 8> identifiers;
    std::vector<std::string> requests;
};
} // namespace testsupport
