#include "OpenHidDevice.h"

#include <cstring>
#include <pthread.h>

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
    : generation (gen), connection (std::move (c))
{
    firmwareVersion = versionBytesFromNumber (connection->getVersionNumber());
    serialNumber = connection->getSerialNumber();
    outputReportLength = connection->getOutputReportLength();

    reader = std::thread ([this] { readLoop(); });
}

OpenHidDevice::~OpenHidDevice()
{
    stopRequested.store (true);
    connection->interrupt();
    if (reader.joinable())
        reader.join();
}

void OpenHidDevice::readLoop()
{
    pthread_setname_np (pthread_self(), "HidReader");

    using Result = platform::hid::HidConnection::ReadResult;

    std::array<HidReportQueue::Buffer*, numReadSlots> slots {};
    for (auto& slot : slots)
        slot = queue.takeForRead();

    for (std::size_t k = 0; ! stopRequested.load(); k = (k + 1) % numReadSlots)
    {
        auto* buffer = slots[k];
        if (buffer == nullptr)
            continue;

        std::size_t count = 0;
        const auto result = connection->read (buffer->data, HidReportQueue::bufferSize, count, -1);

        if (result == Result::report)
        {
            buffer->count = static_cast<std::uint32_t> (count);
            queue.pushReceived (buffer);
            slots[k] = queue.takeForRead();
        }
        else if (result == Result::failed)
        {
            // The device went away: every later read would fail the same way.
            break;
        }
    }

    for (auto* slot : slots)
        if (slot != nullptr)
            queue.giveBack (slot);
}

bool OpenHidDevice::write (std::uint8_t reportId, const std::uint8_t* payload, std::size_t payloadLength)
{
    if (outputReportLength == 0 || payloadLength > outputReportLength - 1)
        return false;

    std::vector<std::uint8_t> report (outputReportLength, 0);
    report[0] = reportId;
    if (payloadLength > 0)
        std::memcpy (report.data() + 1, payload, payloadLength);
    return connection->write (report.data(), report.size(), writeTimeoutMs);
}

std::optional<std::uint8_t> OpenHidDevice::take (std::uint8_t* dest, std::size_t capacity, int waitMs)
{
    return queue.take (dest, capacity, waitMs);
}
