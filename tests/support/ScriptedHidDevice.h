#pragma once

#include <platform/hid/HidSystem.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace testsupport
{
using Bytes = std::vector<std::uint8_t>;
using SteadyTime = std::chrono::steady_clock::time_point;

/** A written output report as the device received it (report id first, padded to the output-report
    length), with the time it arrived. */
struct WrittenReport
{
    SteadyTime time;
    Bytes bytes;
};

/** A HID device that answers written reports from a table. Every write is logged with a steady-clock
    time. It can stay silent, answer late, fail writes, vanish in the middle of a wait, refuse to open,
    and take its time over a write. Input reports are given with their report id first. Thread-safe:
    the registry's reader thread, the test and writers on other threads may use it at once. */
class ScriptedHidDevice
{
public:
    struct Description
    {
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
        std::uint16_t usagePage = 0xFF00;
        juce::String serialNumber;
        std::optional<std::uint16_t> versionNumber = 0x0123;
        std::uint32_t outputReportLength = 65;
        std::uint32_t inputReportLength = 0;   // longest input report + 1 as its descriptor gives it; 0: unknown
        std::vector<platform::hid::UsbInterfaceNode> usbDeviceInterfaces;
    };

    /** One input report the device sends, delayMs after the write it answers (or after being pushed). */
    struct Reply
    {
        Bytes report;
        int delayMs = 0;
    };

    ScriptedHidDevice (Description description, juce::String path);

    // ---- script
    /** When a written report begins with requestPrefix (report id first), the device sends replies. Rules
        are tried in the order given; the first match answers. */
    void answer (Bytes requestPrefix, std::vector<Reply> replies);
    /** Called with every written report that the device accepts (after the table); may push reports. */
    void onWrite (std::function<void (const Bytes& report)> handler);
    /** Sends an input report without being asked. */
    void pushInputReport (Bytes report, int delayMs = 0);
    /** Accepts writes but answers nothing. */
    void setSilent (bool silent);
    /** Adds this delay to every answer. */
    void setLateByMs (int ms);
    /** The next count writes fail (-1: every write until called with 0). */
    void failWrites (int count);
    /** A write waits this long before the device takes it (or the writer's time-out passes). */
    void setWriteDurationMs (int ms);
    /** Every write stays this long inside the device whatever the writer's time-out, as a write stuck
        in the kernel does, then is taken. */
    void setWriteBlocksMs (int ms);
    /** The device disappears delayMs after the next accepted write: reads then fail and the interface
        is no longer listed. */
    void vanishAfterNextWrite (int delayMs);
    /** Opening the interface fails. */
    void setOpenFails (bool fails);

    // ---- log
    std::vector<WrittenReport> getWrittenReports() const;
    /** The logged reports' bytes only. */
    std::vector<Bytes> getWrittenBytes() const;
    void clearLog();
    /** Waits up to timeoutMs until at least count writes were logged. */
    bool waitForWrites (std::size_t count, int timeoutMs) const;
    /** The most writes that were inside the device at one time. */
    int getMostWritesAtOnce() const;
    /** Times the interface was opened. */
    int getOpenCount() const;
    /** Connections open now. */
    int getOpenConnections() const;
    bool hasVanished() const;
    /** Input reports sent but not yet read. */
    std::size_t getPendingInputCount() const;
    /** True when every sent report was read and a reader waits for the next one: the reader has
        dealt with everything it took. */
    bool isDrained() const;

    platform::hid::HidInterfaceInfo getInterfaceInfo() const;
    const juce::String& getPath() const { return path; }

    // ---- used by the scripted system and its connections
    void unplug();
    bool isListed();
    std::unique_ptr<platform::hid::HidConnection> open();

private:
    class Connection;
    friend class Connection;

    bool goneLocked (SteadyTime now);
    void queueLocked (Bytes report, SteadyTime due);

    const Description description;
    const juce::String path;

    // Everything below: the test's thread, the registry's reader thread and writers on any thread,
    // under lock; changed wakes waiting reads, writes and waitForWrites.
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<std::pair<Bytes, std::vector<Reply>>> table;
    std::function<void (const Bytes&)> writeHandler;
    std::multimap<SteadyTime, Bytes> pending; // input reports by the time they become readable
    std::vector<WrittenReport> log;
    bool silent = false, openFails = false, unplugged = false;
    int lateByMs = 0, writeFailures = 0, writeDurationMs = 0, writeBlocksMs = 0;
    int writesInside = 0, mostWritesAtOnce = 0;
    std::optional<int> vanishDelayMs;
    std::optional<SteadyTime> vanishAt;
    int openCount = 0, openConnections = 0, waitingReads = 0;
};
} // namespace testsupport
