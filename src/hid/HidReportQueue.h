#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

/** The received-report store of one open device: a fixed set of buffers that cycle between reads in
    flight, the ring of received reports (oldest first) and the ring of free buffers. When every
    buffer is in use, a new read takes the oldest unread report's buffer, so a slow reader loses the
    oldest reports, never the newest. Each buffer holds the device's longest input report; nothing is
    allocated after construction. */
class HidReportQueue
{
public:
    static constexpr std::size_t numBuffers = 256;
    /** The largest buffer: what a device whose descriptor gives no input report length gets. */
    static constexpr std::size_t maxBufferSize = 65536;

    struct Buffer
    {
        std::uint8_t* data = nullptr; // getBufferSize() bytes, report id first
        std::uint32_t count = 0;      // bytes received
    };

    /** Buffers of bufferSize bytes (the longest input report with its id byte), at least 2 and at
        most maxBufferSize; 0 means unknown and gives maxBufferSize. */
    explicit HidReportQueue (std::size_t bufferSize = maxBufferSize);

    /** The size of every buffer. */
    std::size_t getBufferSize() const noexcept { return bufferSize; }

    /** A buffer for the next read: the front of the free ring, else the oldest received report's
        (that report is dropped); nullptr when neither ring holds one. Reader thread. */
    Buffer* takeForRead();

    /** Queues a completed read and wakes a waiting reader. Reader thread. */
    void pushReceived (Buffer* buffer);

    /** Hands a buffer that holds nothing back to the free ring. */
    void giveBack (Buffer* buffer);

    /** Takes the oldest report that holds more than its id and copies the bytes after the id (at most
        capacity) into dest; waits up to waitMs for one. Reports of the id byte alone are consumed and
        skipped. Returns the report id, or nullopt when none came in time. */
    std::optional<std::uint8_t> take (std::uint8_t* dest, std::size_t capacity, int waitMs);

    /** The copy rule: for a report of count bytes (id first), copies min(capacity, count - 1) bytes
        after the id; nullopt (nothing copied) for a report shorter than 2 bytes. */
    static std::optional<std::size_t> copyPayload (const std::uint8_t* report, std::size_t count,
                                                   std::uint8_t* dest, std::size_t capacity);

    /** Number of received reports waiting. */
    std::size_t numQueued() const;

private:
    /** A fixed ring of buffer pointers; every buffer is in at most one ring, so it never fills up. */
    class Ring
    {
    public:
        bool empty() const noexcept { return count == 0; }
        std::size_t size() const noexcept { return count; }
        void push (Buffer* buffer) noexcept;
        Buffer* pop() noexcept;

    private:
        std::array<Buffer*, numBuffers> slots {};
        std::size_t head = 0, count = 0;
    };

    const std::size_t bufferSize;
    std::unique_ptr<std::uint8_t[]> storage;
    std::array<Buffer, numBuffers> buffers;

    // Reader thread and report takers; guarded by lock.
    mutable std::mutex lock;
    Ring received, free;

    // Set by the reader thread after queueing, waited on by takers (auto-reset).
    juce::WaitableEvent dataEvent;
};
