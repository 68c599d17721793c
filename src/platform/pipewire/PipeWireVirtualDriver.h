#pragma once

#include "PipeWireConnection.h"

#include <platform/audio/VirtualDriver.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace platform::audio
{
/** The virtual driver on a PipeWire server: each of the eight endpoints is a node of the server that
    every program sees, made by a stream of this process while the endpoint is open. Endpoints 0 and 1
    are sources (media class "Audio/Source": programs record from them, the client fills them), 2 to 7
    sinks ("Audio/Sink": programs play into them, the client reads them); all run at 48000 Hz, two
    channels (FL, FR), 32-bit float, with a node latency of the stream's period. The streams' process
    callbacks hand each cycle to the client's cycle handler, so the client runs no threads.

    Open and close requests and the stream's period run on the owner's thread; the process callbacks
    on the server connection's real-time thread touch only the handler and the stream's buffer. When
    the server goes away every endpoint stops (the handler hears endpointsGone), and once it is back the
    endpoints that are still open are made again. */
class PipeWireVirtualDriver final : public VirtualDriver, private PipeWireConnection::Listener
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    /** The latency in frames while no stream period was asked for (10 ms). */
    static constexpr std::uint32_t defaultFrames = 480;

    /** The node name of endpoint index ("talmir_cohera_music"); empty outside 0 to 7. */
    static juce::String nodeName (int index);
    /** What programs show for endpoint index ("TALMIR COHERA Music"). */
    static juce::String nodeDescription (int index);

    explicit PipeWireVirtualDriver (std::shared_ptr<PipeWireConnection> connection);
    ~PipeWireVirtualDriver() override;

    /** True while the server answers. */
    bool open() override;
    void close() override;
    /** Makes the endpoint's node; grants four times the period's frames (two channels, two halves),
        so the client's block is the period. */
    bool openEndpoint (int index, EndpointOpenBlock& block) override;
    bool closeEndpoint (int index) override;
    /** Takes the period (ms x 192) for the nodes opened from now on. */
    bool startStream (DriverStartBlock& block) override;
    bool stopStream() override;
    /** The node name. */
    juce::String getEndpointIdentifier (int index) override;
    int waitForEndpointOrCycle (int timeoutMs) override;
    bool waitForTick (int timeoutMs) override;
    bool runsEndpointThreads() const override { return true; }
    void setCycleHandler (EndpointCycleHandler* handler) override;

    /** Whether endpoint index has a node on the server now. */
    bool hasNode (int index) const;
    /** Cycles that endpoint index served without a handler or with a format it refused. */
    std::uint64_t getSilentCycles (int index) const;

    std::shared_ptr<PipeWireConnection> getConnection() const { return connection; }

private:
    struct Endpoint;

    void connectionLost() override;
    void connectionRestored() override;
    bool makeStream (Endpoint& e);
    void destroyStream (Endpoint& e);

    std::shared_ptr<PipeWireConnection> connection;
    std::array<std::unique_ptr<Endpoint>, 8> endpoints;
    std::uint32_t periodFrames = defaultFrames;  // owner's thread, read with the loop locked
    std::atomic<EndpointCycleHandler*> handler { nullptr };
    juce::WaitableEvent never;

    JUCE_DECLARE_NON_COPYABLE (PipeWireVirtualDriver)
};
} // namespace platform::audio
