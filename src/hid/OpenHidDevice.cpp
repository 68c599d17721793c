#include "OpenHidDevice.h"

#include <sync/ThreadStop.h>

#include <algorithm>
#include <chrono>
#include <cstring>

std::array<std::uint8_t, 3> versionBytesFromNumber (std::optional<std::uint16_t> versionNumber)
{
    if (! versionNumber)
        return { 0xFF, 0xFF, 0xFF };
    const auto v = *versionNumber;
    return { static_cast<std::uint8_t> (v >> 8), static_cast<std::uint8_t> ((v >> 4) & 0x0F),
             static_cast<std::uint8_t> (v & 0x0F) };
}

std::unique_ptr<OpenHidDevice> OpenHidDevice::open (platform::hid::HidSystem& system, const juce::String& path,
                                                    std::uint64_t generation)
{
    auto connection = system.open (path);
    if (connection == nullptr)
        return nullptr;
    return std::unique_ptr<OpenHidDevice> (new OpenHidDevice (std::move (connection), generation));
}

OpenHidDevice::OpenHidDevice (std::unique_ptr<platform::hid::HidConnection> c, std::uint64_t gen)
    : generation (gen), connection (std::move (c)), queue (connection->getInputReportLength())
{
    firmwareVersion = versionBytesFromNumber (connection->getVersionNumber());
    serialNumber = connection->getSerialNumber();
    outputReportLength = connection->getOutputReportLength();
    writeBuffer.resize (outputReportLength);

    reader.startThread();
    writer.startThread();
}

OpenHidDevice::~OpenHidDevice()
{
    // The exit flag is up before the interrupt, so a read that starts after the look at the flag
    // still ends: the interrupt stays pending until the next read takes it.
    reader.signalThreadShouldExit();
    connection->interrupt();

    // A write still inside the device ends on its own (threads are never killed).
    stopThreadsAndWait ({ &reader, &writer });
}

void OpenHidDevice::ReaderThread::run()
{
    using Result = platform::hid::HidConnection::ReadResult;

    std::array<HidReportQueue::Buffer*, numReadSlots> slots {};
    for (auto& slot : slots)
        slot = owner.queue.takeForRead();

    for (std::size_t k = 0; ! threadShouldExit(); k = (k + 1) % numReadSlots)
    {
        auto* buffer = slots[k];
        if (buffer == nullptr)
            continue;

        std::size_t count = 0;
        const auto result = owner.connection->read (buffer->data, owner.queue.getBufferSize(), count, -1);

        if (result == Result::report)
        {
            buffer->count = static_cast<std::uint32_t> (count);
            owner.queue.pushReceived (buffer);
            slots[k] = owner.queue.takeForRead();
        }
        else if (result == Result::failed)
        {
            // The device went away: every later read would fail the same way.
            break;
        }
    }

    for (auto* slot : slots)
        if (slot != nullptr)
            owner.queue.giveBack (slot);
}

bool OpenHidDevice::write (std::uint8_t reportId, const std::uint8_t* payload, std::size_t payloadLength)
{
    if (outputReportLength == 0 || payloadLength > outputReportLength - 1)
        return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (writeTimeoutMs);
    std::unique_lock guard (writeLock);

    // One write at a time: an earlier one the caller gave up on may still be inside the device.
    if (! writeChanged.wait_until (guard, deadline, [this] { return writeState == WriteState::idle; }))
        return false;

    std::fill (writeBuffer.begin(), writeBuffer.end(), std::uint8_t { 0 });
    writeBuffer[0] = reportId;
    if (payloadLength > 0)
        std::memcpy (writeBuffer.data() + 1, payload, payloadLength);
    writeState = WriteState::queued;
    writer.notify();

    if (! writeChanged.wait_until (guard, deadline, [this] { return writeState == WriteState::done; }))
    {
        // Past the budget: the write fails now; the writer thread lets it go when the device does.
        writeAbandoned = true;
        return false;
    }

    writeState = WriteState::idle;
    writeChanged.notify_all();
    return writeResult;
}

void OpenHidDevice::WriterThread::run()
{
    while (! threadShouldExit())
    {
        {
            std::unique_lock guard (owner.writeLock);

            if (owner.writeState == WriteState::queued)
            {
                owner.writeState = WriteState::inside;
                guard.unlock();
                const bool written = owner.connection->write (owner.writeBuffer.data(), owner.writeBuffer.size(),
                                                              writeTimeoutMs);
                guard.lock();

                if (owner.writeAbandoned)
                {
                    owner.writeAbandoned = false;
                    owner.writeState = WriteState::idle;
                }
                else
                {
                    owner.writeResult = written;
                    owner.writeState = WriteState::done;
                }

                owner.writeChanged.notify_all();
                continue;
            }
        }

        // A report queued since the look above has already signalled this event.
        wait (-1);
    }
}

std::optional<std::uint8_t> OpenHidDevice::take (std::uint8_t* dest, std::size_t capacity, int waitMs)
{
    return queue.take (dest, capacity, waitMs);
}
