/*
 * Moves buffers between two rings under one lock: a read takes a buffer, fills it outside the lock
 * and queues it, and a taker copies the oldest report out and frees its buffer. A buffer taken for
 * a read is in neither ring, so its holder must push it or give it back exactly once.
 */
#include "HidReportQueue.h"

#include <algorithm>
#include <cstring>

namespace
{
std::size_t boundedBufferSize (std::size_t requested)
{
    if (requested == 0)
        return HidReportQueue::maxBufferSize;
    return std::clamp<std::size_t> (requested, 2, HidReportQueue::maxBufferSize);
}
} // namespace

void HidReportQueue::Ring::push (Buffer* buffer) noexcept
{
    jassert (count < numBuffers);
    // Wraps at the end: head 254 with count 3 writes slot 1.
    slots[(head + count) % numBuffers] = buffer;
    ++count;
}

HidReportQueue::Buffer* HidReportQueue::Ring::pop() noexcept
{
    if (count == 0)
        return nullptr;
    auto* buffer = slots[head];
    head = (head + 1) % numBuffers;
    --count;
    return buffer;
}

// bufferSize is declared before storage, so it is already set when the allocation uses it.
HidReportQueue::HidReportQueue (std::size_t size)
    : bufferSize (boundedBufferSize (size)), storage (new std::uint8_t[numBuffers * bufferSize])
{
    for (std::size_t i = 0; i < numBuffers; ++i)
    {
        buffers[i].data = storage.get() + i * bufferSize;
        free.push (&buffers[i]);
    }
}

HidReportQueue::Buffer* HidReportQueue::takeForRead()
{
    std::lock_guard guard (lock);
    Buffer* buffer = ! free.empty() ? free.pop() : received.pop();
    if (buffer != nullptr)
        buffer->count = 0;
    return buffer;
}

void HidReportQueue::pushReceived (Buffer* buffer)
{
    {
        std::lock_guard guard (lock);
        received.push (buffer);
    }
    // Signalled after the lock is released, so a woken taker does not block on it at once.
    dataEvent.signal();
}

void HidReportQueue::giveBack (Buffer* buffer)
{
    std::lock_guard guard (lock);
    buffer->count = 0;
    free.push (buffer);
}

std::optional<std::size_t> HidReportQueue::copyPayload (const std::uint8_t* report, std::size_t count,
                                                        std::uint8_t* dest, std::size_t capacity)
{
    if (count < 2)
        return std::nullopt;
    // A capacity of 0 gives 0, not nullopt, so take still consumes the report and returns its id.
    const auto n = std::min (capacity, count - 1);
    if (n > 0)
        std::memcpy (dest, report + 1, n);
    return n;
}

std::optional<std::uint8_t> HidReportQueue::take (std::uint8_t* dest, std::size_t capacity, int waitMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (std::max (waitMs, 0));

    for (;;)
    {
        {
            std::lock_guard guard (lock);
            // One signal may stand for several reports, so look through the ring before waiting
            // again.
            while (! received.empty())
            {
                auto* buffer = received.pop();
                const auto count = std::min<std::size_t> (buffer->count, bufferSize);
                const auto copied = copyPayload (buffer->data, count, dest, capacity);
                // Read under the lock: once freed, the buffer may be overwritten by a new read.
                const auto id = buffer->data[0];
                buffer->count = 0;
                free.push (buffer);
                if (copied)
                    return id;
            }
        }

        const auto now = juce::Time::getMillisecondCounter();
        // Unsigned subtraction survives the clock's wrap: deadline 5 and now 0xFFFFFFFB leave 10
        // ms.
        const auto remaining = static_cast<int> (deadline - now);
        if (remaining <= 0 || ! dataEvent.wait (remaining))
            return std::nullopt;
    }
}

std::size_t HidReportQueue::numQueued() const
{
    std::lock_guard guard (lock);
    return received.size();
}
