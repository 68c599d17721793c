#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::hid
{
/** One opened HID interface. Reports cross this interface with the report id in byte 0, also for
    devices that do not number their reports (byte 0 is then 0). A read may run on one thread while
    another writes or interrupts it. */
class HidConnection
{
public:
    virtual ~HidConnection() = default;

    enum class ReadResult
    {
        report,      // a report was received
        timedOut,    // nothing arrived within the wait
        interrupted, // interrupt() was called
        failed       // the device went away or the read failed; later reads fail too
    };

    /** Waits up to timeoutMs (-1: without limit) for one input report and copies up to capacity bytes
        of it, report id first, into buffer; bytesRead is the number copied. */
    virtual ReadResult read (std::uint8_t* buffer, std::size_t capacity, std::size_t& bytesRead, int timeoutMs) = 0;

    /** Wakes a read that is waiting (or the next one) with ReadResult::interrupted. Any thread. */
    virtual void interrupt() = 0;

    /** Writes one output report (report id in byte 0), waiting up to timeoutMs for the device to
        take it. */
    virtual bool write (const std::uint8_t* report, std::size_t size, int timeoutMs) = 0;

    /** The serial-number string read at opening; empty when the device gives none. */
    virtual juce::String getSerialNumber() const = 0;
    /** bcdDevice read at opening; nullopt when unknown. */
    virtual std::optional<std::uint16_t> getVersionNumber() const = 0;
    /** Longest output report + 1; 0 when unknown. */
    virtual std::uint32_t getOutputReportLength() const = 0;
    /** Longest input report + 1 (the report id byte that reads put first); 0 when unknown. */
    virtual std::uint32_t getInputReportLength() const { return 0; }
};
} // namespace platform::hid
