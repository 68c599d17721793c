#pragma once

#include "HidReportQueue.h"

#include <platform/hid/HidSystem.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <vector>

/** One opened HID interface of the registry: the connection, its received-report queue, the reader
    thread that keeps reads going into it and the writer thread that carries report writes. Owned
    (shared) by the registry's open map; a report taker keeps it alive through its wait. Closing
    (destruction) stops both threads and waits for them, so no buffer is freed under a read or a
    write. */
class OpenHidDevice
{
public:
    /** Reads kept going on the reader thread, each holding one buffer of the queue. */
    static constexpr std::size_t numReadSlots = 32;
    /** How long a report write may wait for the device. */
    static constexpr int writeTimeoutMs = 2000;

    /** Opens the interface; nullptr when it cannot be opened. generation tells this open instance
        from later ones of the same device. */
    static std::unique_ptr<OpenHidDevice> open (platform::hid::HidSystem& system, const juce::String& path,
                                                std::uint64_t generation);

    ~OpenHidDevice();

    /** Writes report id + payload zero-padded to the output-report length on the writer thread and
        waits for it at most writeTimeoutMs: a write the device (or the kernel) holds longer fails
        then, and the next write waits, within its own budget, until that one has left. Fails at once
        when the length is 0 or the payload does not fit after the id byte. Caller holds the
        registry's map lock. */
    bool write (std::uint8_t reportId, const std::uint8_t* payload, std::size_t payloadLength);

    /** The oldest received report's id, with the bytes after it copied into dest (see
        HidReportQueue::take). */
    std::optional<std::uint8_t> take (std::uint8_t* dest, std::size_t capacity, int waitMs);

    const std::uint64_t generation;
    /** Major, minor, patch; 0xFF each when unknown. */
    std::array<std::uint8_t, 3> firmwareVersion { 0xFF, 0xFF, 0xFF };
    juce::String serialNumber;
    std::uint32_t outputReportLength = 0;

    // Guarded by the registry's map lock.
    int useCount = 0;
    bool removed = false;

private:
    enum class WriteState
    {
        idle,      // the writer thread waits for a report
        queued,    // a report waits in writeBuffer
        inside,    // the connection has the report
        done       // writeResult holds the answer for the waiting caller
    };

    /** Keeps numReadSlots reads going into the queue until asked to exit; the closing thread wakes
        its read with the connection's interrupt(). */
    class ReaderThread : public juce::Thread
    {
    public:
        explicit ReaderThread (OpenHidDevice& d) : juce::Thread ("HidReader"), owner (d) {}
        void run() override;

    private:
        OpenHidDevice& owner;
    };

    /** Carries each queued report to the connection; woken by notify() when one is queued. */
    class WriterThread : public juce::Thread
    {
    public:
        explicit WriterThread (OpenHidDevice& d) : juce::Thread ("HidWriter"), owner (d) {}
        void run() override;

    private:
        OpenHidDevice& owner;
    };

    OpenHidDevice (std::unique_ptr<platform::hid::HidConnection> connection, std::uint64_t generation);

    // Read by the reader thread, written by registry callers under the map lock, interrupted by the
    // closing thread; the connection allows all three at once.
    std::unique_ptr<platform::hid::HidConnection> connection;
    // Reader thread fills, registry callers take; guarded by its own queue lock.
    HidReportQueue queue;

    ReaderThread reader { *this };

    // The write hand-over between registry callers (under the map lock, so one at a time) and the
    // writer thread; all under writeLock. A queued report wakes the writer (its notify()); the
    // writer's answers are signalled on writeChanged.
    std::mutex writeLock;
    std::condition_variable writeChanged;
    std::vector<std::uint8_t> writeBuffer;   // one report, sized at opening
    WriteState writeState = WriteState::idle;
    bool writeResult = false;
    bool writeAbandoned = false;             // the caller gave up on the write inside
    WriterThread writer { *this };

    JUCE_DECLARE_NON_COPYABLE (OpenHidDevice)
};

/** Major, minor and patch of a USB version number (bcdDevice): bits 8-15, 4-7 and 0-3. */
std::array<std::uint8_t, 3> versionBytesFromNumber (std::optional<std::uint16_t> versionNumber);
