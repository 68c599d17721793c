#pragma once

#include "PipeWireConnection.h"

#include <platform/audio/AudioSystem.h>
#include <platform/audio/PcmStream.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pw_stream;

namespace platform::audio
{
/** A sound card that the PipeWire server holds, streamed through the server: a stream of this process
    linked to the card's node, in 32-bit samples at the device's rate, channel count and period. The
    stream is self-clocked: from prepare to drop its process callback, on the server connection's
    real-time thread, gathers (capture) or hands out (render) whole periods in a staging block of its
    own and asks the period client to move each one, with the period's time taken from the stream's
    own clock. The callback copies samples and calls the client, nothing else: no allocation, lock or
    system call. A cycle larger than the staging block plays silence for the rest and counts an xrun.

    The stream is gone once the server refused our format, lost the node or went away itself; a new
    stream is made by the owner's next rebuild. Opening, prepare, drop and destruction run on the
    owner's thread. */
class PipeWireCardStream final : public PcmStream, private PipeWireConnection::Listener
{
public:
    /** The most frames one server cycle asks of a playback stream (the server's largest quantum). */
    static constexpr unsigned maxCycleFrames = 8192;

    /** A stream linked to the node with that object serial: capture records the node, render plays
        into it. name and description are the stream's own node name and what programs show for it.
        Null when the server is gone or refuses the stream; error says why. */
    static std::unique_ptr<PipeWireCardStream> open (std::shared_ptr<PipeWireConnection> connection, std::uint64_t targetSerial,
                                                     const juce::String& name, const juce::String& description, DataFlow flow,
                                                     unsigned rate, unsigned channels, unsigned periodFrames, std::string& error);
    ~PipeWireCardStream() override;

    bool prepare() override;
    void drop() override;
    /** Within the period client's call: the gathered period. */
    Transfer read (std::uint8_t* bytes, int timeoutMs) override;
    /** Within the period client's call: one more period for the cycle. */
    Transfer write (const std::uint8_t* bytes, int timeoutMs) override;
    std::uint32_t getXruns() const noexcept override { return xruns.load (std::memory_order_relaxed); }

    bool isSelfClocked() const noexcept override { return true; }
    void setPeriodClient (PeriodClient* client) noexcept override { periodClient = client; }
    bool isGone() const noexcept override { return gone.load (std::memory_order_acquire); }

    /** Whether the server has linked the stream and runs its cycles. */
    bool isStreaming() const noexcept { return streaming.load (std::memory_order_acquire); }
    /** Process cycles seen since opening, served or not. */
    std::uint64_t getCycles() const noexcept { return cycles.load (std::memory_order_relaxed); }

private:
    struct Hook; // the stream's listener and its callbacks

    PipeWireCardStream (std::shared_ptr<PipeWireConnection> connection, DataFlow flow, unsigned rate, unsigned channels, unsigned periodFrames);

    void processCapture (void* data, std::uint32_t frames, std::int64_t cycleNs, PeriodClient* client) noexcept;
    void processRender (void* data, std::uint32_t frames, std::int64_t cycleNs, PeriodClient* client) noexcept;
    std::int64_t ticksAt (std::int64_t cycleNs, std::uint32_t framesIntoCycle) const noexcept;

    void connectionLost() override;
    void connectionRestored() override {}
    void destroyStream();

    std::shared_ptr<PipeWireConnection> connection;
    DataFlow flow;
    std::size_t frameBytes;
    pw_stream* stream = nullptr; // loop locked
    std::unique_ptr<Hook> hook;
    PeriodClient* periodClient = nullptr;

    // The staging block belongs to the real-time thread while active, to the owner's thread otherwise.
    std::vector<std::uint8_t> stage;
    std::uint32_t stagedFrames = 0;

    std::atomic<bool> active { false }, gone { false }, refused { false }, streaming { false };
    std::atomic<int> inCycle { 0 };
    std::atomic<std::uint32_t> xruns { 0 };
    std::atomic<std::uint64_t> cycles { 0 };
};
} // namespace platform::audio
