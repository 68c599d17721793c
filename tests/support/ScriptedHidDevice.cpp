/*
 * Plays a HID device in memory: a write is logged and compared with the scripted rules, and the
 * replies of the matching rule go into a queue ordered by due time, from which reads take them.
 * All connections to a device work on its one queue, log, lock and condition variable. No thread
 * runs here: a report or a disappearance takes effect when a caller looks at the clock after its
 * time. Functions ending in Locked need their caller to hold the lock.
 */
#include "ScriptedHidDevice.h"

#include <algorithm>

namespace testsupport
{
using platform::hid::HidConnection;

class ScriptedHidDevice::Connection final : public HidConnection
{
public:
    explicit Connection (ScriptedHidDevice& d) : device (d) {}

    ~Connection() override
    {
        std::lock_guard guard (device.lock);
        --device.openConnections;
    }

    // Each pass checks in a fixed order: interruption, disappearance, a due report, then the
    // time-out. So queued reports can no longer be read once the device is gone, and a time-out of
    // 0 still fetches a report that is already due.
    ReadResult read (std::uint8_t* buffer, std::size_t capacity, std::size_t& bytesRead, int timeoutMs) override
    {
        bytesRead = 0;
        std::unique_lock guard (device.lock);
        const auto limit = timeoutMs < 0 ? SteadyTime::max()
                                         : std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        for (;;)
        {
            const auto now = std::chrono::steady_clock::now();
            if (interrupted)
            {
                // One interruption ends one read. The flag outlives the call, so interrupt()
                // before a read starts ends that next read at once.
                interrupted = false;
                return ReadResult::interrupted;
            }
            if (device.goneLocked (now))
                return ReadResult::failed;
            // begin() is the earliest report, and a multimap keeps equal times in insertion order,
            // so replies due together come out as they were queued.
            if (! device.pending.empty() && device.pending.begin()->first <= now)
            {
                auto report = std::move (device.pending.begin()->second);
                device.pending.erase (device.pending.begin());
                // A report longer than the buffer is cut: 65 bytes into room for 64 gives
                // bytesRead 64, and the last byte is lost.
                bytesRead = std::min (capacity, report.size());
                std::copy_n (report.begin(), bytesRead, buffer);
                return ReadResult::report;
            }
            if (now >= limit)
                return ReadResult::timedOut;

            // Nobody signals when a time is merely reached, so the wait must end at the nearest
            // one. With the limit 500 ms away, a report due in 20 and a disappearance in 50, it
            // sleeps 20 ms and looks again.
            auto wakeAt = limit;
            if (! device.pending.empty())
                wakeAt = std::min (wakeAt, device.pending.begin()->first);
            if (device.vanishAt)
                wakeAt = std::min (wakeAt, *device.vanishAt);
            ++device.waitingReads;
            if (wakeAt == SteadyTime::max())
                device.changed.wait (guard);
            else
                device.changed.wait_until (guard, wakeAt);
            --device.waitingReads;
        }
    }

    void interrupt() override
    {
        std::lock_guard guard (device.lock);
        interrupted = true;
        // Reads, writes and waitForWrites share this condition variable, so notify_one could wake
        // the wrong waiter.
        device.changed.notify_all();
    }

    bool write (const std::uint8_t* report, std::size_t size, int timeoutMs) override
    {
        std::unique_lock guard (device.lock);

        // Counts the writes inside the device at once, on every way out (under device.lock).
        struct Inside
        {
            explicit Inside (ScriptedHidDevice& d) : dev (d) { dev.mostWritesAtOnce = std::max (dev.mostWritesAtOnce, ++dev.writesInside); }
            ~Inside() { --dev.writesInside; }
            ScriptedHidDevice& dev;
        } inside (device);

        // Waiting gives up the lock, so other writes can enter meanwhile and raise
        // mostWritesAtOnce above 1.
        if (device.writeBlocksMs > 0)
            device.changed.wait_for (guard, std::chrono::milliseconds (device.writeBlocksMs), [this] { return device.unplugged; });

        if (device.writeDurationMs > 0)
        {
            // A duration of 300 ms with a time-out of 100 waits 100 and fails unlogged; 50 with
            // 100 waits 50 and goes on.
            const auto wait = std::min (device.writeDurationMs, timeoutMs);
            device.changed.wait_for (guard, std::chrono::milliseconds (wait), [this] { return device.unplugged; });
            if (device.writeDurationMs > timeoutMs)
                return false;
        }

        // Read after the waits, so the log time and the reply delays start when the device takes
        // the write, and an unplugging during a wait is noticed.
        const auto now = std::chrono::steady_clock::now();
        if (device.goneLocked (now))
            return false;
        if (device.writeFailures != 0)
        {
            // A negative count stays as it is, so writes keep failing; writes that timed out above
            // use up none of a positive count.
            if (device.writeFailures > 0)
                --device.writeFailures;
            return false;
        }

        Bytes bytes (report, report + size);
        device.log.push_back ({ now, bytes });

        if (device.vanishDelayMs)
        {
            device.vanishAt = now + std::chrono::milliseconds (*device.vanishDelayMs);
            device.vanishDelayMs.reset();
        }

        if (! device.silent)
        {
            for (const auto& [prefix, replies] : device.table)
            {
                // The size test comes first, since std::equal would otherwise read past a short
                // report. An empty prefix matches every write and so hides the rules after it.
                if (prefix.size() <= bytes.size() && std::equal (prefix.begin(), prefix.end(), bytes.begin()))
                {
                    // Delays count from the write, not from the reply before: 10 and 30 with
                    // lateByMs 100 fall due after 110 and 130 ms.
                    for (const auto& reply : replies)
                        device.queueLocked (reply.report, now + std::chrono::milliseconds (reply.delayMs + device.lateByMs));
                    break;
                }
            }
        }

        // Copied here and called after the unlock, because a handler may call pushInputReport,
        // which takes the same non-recursive mutex and would deadlock.
        auto handler = device.writeHandler;
        // Needed even when no reply was queued: waitForWrites checks the log, and a sleeping read
        // must take a new vanishAt into account.
        device.changed.notify_all();
        guard.unlock();

        if (handler && ! device.silent)
            handler (bytes);
        return true;
    }

    juce::String getSerialNumber() const override { return device.description.serialNumber; }
    std::optional<std::uint16_t> getVersionNumber() const override { return device.description.versionNumber; }
    std::uint32_t getOutputReportLength() const override { return device.description.outputReportLength; }
    std::uint32_t getInputReportLength() const override { return device.description.inputReportLength; }

private:
    ScriptedHidDevice& device;
    bool interrupted = false; // guarded by device.lock
};

ScriptedHidDevice::ScriptedHidDevice (Description d, juce::String p) : description (std::move (d)), path (std::move (p)) {}

void ScriptedHidDevice::answer (Bytes requestPrefix, std::vector<Reply> replies)
{
    std::lock_guard guard (lock);
    table.emplace_back (std::move (requestPrefix), std::move (replies));
}

void ScriptedHidDevice::onWrite (std::function<void (const Bytes&)> handler)
{
    std::lock_guard guard (lock);
    writeHandler = std::move (handler);
}

void ScriptedHidDevice::pushInputReport (Bytes report, int delayMs)
{
    std::lock_guard guard (lock);
    // The lateness is added on queueing, so a later setLateByMs leaves reports already queued at
    // their old times.
    queueLocked (std::move (report), std::chrono::steady_clock::now() + std::chrono::milliseconds (delayMs + lateByMs));
}

void ScriptedHidDevice::setSilent (bool s)
{
    std::lock_guard guard (lock);
    silent = s;
}

void ScriptedHidDevice::setLateByMs (int ms)
{
    std::lock_guard guard (lock);
    lateByMs = ms;
}

void ScriptedHidDevice::failWrites (int count)
{
    std::lock_guard guard (lock);
    writeFailures = count;
}

void ScriptedHidDevice::setWriteDurationMs (int ms)
{
    std::lock_guard guard (lock);
    writeDurationMs = ms;
}

void ScriptedHidDevice::setWriteBlocksMs (int ms)
{
    std::lock_guard guard (lock);
    writeBlocksMs = ms;
}

int ScriptedHidDevice::getMostWritesAtOnce() const
{
    std::lock_guard guard (lock);
    return mostWritesAtOnce;
}

void ScriptedHidDevice::vanishAfterNextWrite (int delayMs)
{
    std::lock_guard guard (lock);
    vanishDelayMs = delayMs;
}

void ScriptedHidDevice::setOpenFails (bool fails)
{
    std::lock_guard guard (lock);
    openFails = fails;
}

std::vector<WrittenReport> ScriptedHidDevice::getWrittenReports() const
{
    std::lock_guard guard (lock);
    return log;
}

std::vector<Bytes> ScriptedHidDevice::getWrittenBytes() const
{
    std::lock_guard guard (lock);
    std::vector<Bytes> result;
    for (const auto& entry : log)
        result.push_back (entry.bytes);
    return result;
}

void ScriptedHidDevice::clearLog()
{
    std::lock_guard guard (lock);
    log.clear();
}

bool ScriptedHidDevice::waitForWrites (std::size_t count, int timeoutMs) const
{
    std::unique_lock guard (lock);
    // Counts what is in the log now, so clearLog starts the count again, and enough earlier writes
    // return true at once.
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return log.size() >= count; });
}

int ScriptedHidDevice::getOpenCount() const
{
    std::lock_guard guard (lock);
    return openCount;
}

int ScriptedHidDevice::getOpenConnections() const
{
    std::lock_guard guard (lock);
    return openConnections;
}

bool ScriptedHidDevice::hasVanished() const
{
    std::lock_guard guard (lock);
    // The same test as goneLocked, which a const method can't call because it stores its result.
    return unplugged || (vanishAt && std::chrono::steady_clock::now() >= *vanishAt);
}

std::size_t ScriptedHidDevice::getPendingInputCount() const
{
    std::lock_guard guard (lock);
    return pending.size();
}

bool ScriptedHidDevice::isDrained() const
{
    std::lock_guard guard (lock);
    return pending.empty() && waitingReads > 0;
}

platform::hid::HidInterfaceInfo ScriptedHidDevice::getInterfaceInfo() const
{
    platform::hid::HidInterfaceInfo info;
    info.vendorId = description.vendorId;
    info.productId = description.productId;
    info.usagePage = description.usagePage;
    info.path = path;
    info.serialNumber = description.serialNumber;
    info.versionNumber = description.versionNumber;
    info.outputReportLength = description.outputReportLength;
    info.usesReportIds = true;
    info.usbDeviceInterfaces = description.usbDeviceInterfaces;
    if (! info.usbDeviceInterfaces.empty())
        info.usbInterface = info.usbDeviceInterfaces.front();
    return info;
}

void ScriptedHidDevice::unplug()
{
    std::lock_guard guard (lock);
    // Nothing sets this back: a device that is gone stays gone, and plugging in again takes a new
    // object.
    unplugged = true;
    changed.notify_all();
}

bool ScriptedHidDevice::isListed()
{
    std::lock_guard guard (lock);
    return ! goneLocked (std::chrono::steady_clock::now());
}

std::unique_ptr<HidConnection> ScriptedHidDevice::open()
{
    std::lock_guard guard (lock);
    if (openFails || goneLocked (std::chrono::steady_clock::now()))
        return nullptr;
    ++openCount;
    ++openConnections;
    return std::make_unique<Connection> (*this);
}

bool ScriptedHidDevice::goneLocked (SteadyTime now)
{
    // Turns the passed time into the lasting flag, which is also what the waits in write look at.
    if (vanishAt && now >= *vanishAt)
        unplugged = true;
    return unplugged;
}

void ScriptedHidDevice::queueLocked (Bytes report, SteadyTime due)
{
    pending.emplace (due, std::move (report));
    changed.notify_all();
}
} // namespace testsupport
