// The report copy rules with arbitrary reports and capacities: copies stay inside the caller's
// buffer, take exactly the bytes after the report id, and skip reports of the id byte alone.

#include <hid/HidReportQueue.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static HidReportQueue queue (256);   // room for the longest report below

    // Drain what an earlier input left.
    std::uint8_t sink[1];
    while (queue.take (sink, 0, 0)) {}

    std::vector<std::vector<std::uint8_t>> pushed;
    std::size_t pos = 0;
    while (pos + 2 <= size)
    {
        const bool isTake = (data[pos] & 1) != 0;
        const std::size_t n = data[pos + 1];
        pos += 2;

        if (! isTake)
        {
            const auto length = std::min (n, size - pos);
            if (pushed.size() >= HidReportQueue::numBuffers)
            {
                pos += length; // keep below the point where the queue drops its oldest report
                continue;
            }
            auto* buffer = queue.takeForRead();
            if (buffer == nullptr)
                std::abort();
            std::memcpy (buffer->data, data + pos, length);
            buffer->count = static_cast<std::uint32_t> (length);
            queue.pushReceived (buffer);
            pushed.emplace_back (data + pos, data + pos + length);
            pos += length;
            continue;
        }

        // An exactly sized heap buffer, so the sanitiser sees any write past the capacity.
        std::vector<std::uint8_t> dest (n);
        const auto id = queue.take (dest.data(), n, 0);

        // The expected report: the oldest pushed one longer than its id.
        std::optional<std::vector<std::uint8_t>> expected;
        while (! pushed.empty())
        {
            auto front = pushed.front();
            pushed.erase (pushed.begin());
            if (front.size() >= 2)
            {
                expected = front;
                break;
            }
        }
        if (id.has_value() != expected.has_value())
            std::abort();
        if (expected)
        {
            const auto copied = std::min (n, expected->size() - 1);
            if (*id != (*expected)[0] || (copied > 0 && std::memcmp (dest.data(), expected->data() + 1, copied) != 0))
                std::abort();
        }
    }
    return 0;
}
