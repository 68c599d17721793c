#include "HidReports.h"

#include "HidDevices.h"

#include <cstring>
#include <thread>

namespace
{
// Each attempt waits briefly for the reader thread, so a poll gives way to other users of the
// registry's map lock between attempts.
constexpr int attemptWaitMs = 2;
constexpr std::uint32_t consoleBudgetMs = 10;
constexpr std::uint8_t consoleInputReportId = 4;
constexpr std::size_t consolePacketSize = 255;

template <typename Attempt>
bool pollReports (int deviceId, HidDevices& registry, std::uint32_t budgetMs, Attempt&& attempt)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - start < budgetMs)
    {
        if (attempt())
            return true;
        if (! registry.getDeviceInfo (deviceId).has_value())
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}
} // namespace

bool readReportMatching (std::uint8_t expectedByte, std::uint8_t* buffer, std::uint8_t capacity, int deviceId,
                         HidDevices& registry, std::uint32_t budgetMs)
{
    // Cleared whole before each attempt: a reply shorter than a report dropped before it must not
    // keep that report's later bytes.
    return pollReports (deviceId, registry, budgetMs, [&]
    {
        std::memset (buffer, 0, capacity);
        return registry.readInputReport (deviceId, buffer, capacity, attemptWaitMs) && buffer[0] == expectedByte;
    });
}

bool readAnyReport (std::uint8_t* buffer, std::uint8_t capacity, int deviceId, HidDevices& registry,
                    std::uint32_t budgetMs)
{
    return pollReports (deviceId, registry, budgetMs, [&]
    {
        return registry.readInputReport (deviceId, buffer, capacity, attemptWaitMs);
    });
}

bool readConsoleReport (std::uint8_t* buffer, int deviceId, HidDevices& registry)
{
    return pollReports (deviceId, registry, consoleBudgetMs, [&]
    {
        return registry.takeReport (deviceId, buffer, consolePacketSize, attemptWaitMs) == consoleInputReportId;
    });
}
