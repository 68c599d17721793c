#pragma once

#include "HidDeviceInfo.h"
#include "HidDeviceId.h"
#include "OpenHidDevice.h"

#include <sigslot/signal.hpp>

#include <juce_events/juce_events.h>

#include <platform/hid/HidSystem.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

/** The program's only access to the maker's USB devices. Rescans the HID interfaces every 250 ms on
    the message thread, keeps one record per present device under its device id, announces arrivals
    and removals, opens devices on demand and moves their reports.

    Lock order: the exchange lock (held by a whole request-and-reply exchange, never taken here), then
    the map lock (every operation; held through a write's wait of at most 2000 ms), then an open
    device's queue or write lock. A read waits on its open device alone: it holds the device, not the
    map lock, so a console's constant reads hold up neither the rescan nor the other devices. No
    signal is emitted under the map lock. */
class HidDevices : public juce::Timer
{
public:
    /** A claim on an open device; only the open instance it opened is released by it. */
    struct DeviceClaim
    {
        HidDevices* registry = nullptr;
        int deviceId = 0;
        /** The open instance this claim holds; 0 when the open failed. */
        std::uint64_t generation = 0;
    };

    struct ReleaseClaim
    {
        void operator() (DeviceClaim* claim) const;
    };

    using DeviceHandle = std::unique_ptr<DeviceClaim, ReleaseClaim>;

    static constexpr int rescanIntervalMs = 250;

    /** Runs the first scan (devices present now enter without a signal), then starts the timer. */
    explicit HidDevices (platform::hid::HidSystem& system);
    ~HidDevices() override;

    /** Emitted with the device id after a device entered the present map; scanning thread. */
    sigslot::signal_base<sigslot::detail::null_mutex, int> deviceAdded;
    /** Emitted with the device id after a device left the present map; scanning thread, or the
        caller's for removeDevice. */
    sigslot::signal_base<sigslot::detail::null_mutex, int> deviceRemoved;

    /** Makes a handle and opens the device; the handle exists even when the open failed. */
    static DeviceHandle acquire (HidDevices& registry, int deviceId);

    std::optional<HidDeviceInfo> getDeviceInfo (int deviceId) const;
    /** Ids of all present devices, ascending. */
    std::vector<int> getDeviceIds() const;

    /** Opens the device if needed and counts one more holder. Returns the open instance's generation,
        0 when the device is not present or cannot be opened. */
    std::uint64_t openDevice (int deviceId);
    /** Counts one holder less of the open instance with this generation; at no holders it is closed.
        A release for an earlier instance does nothing. */
    void release (int deviceId, std::uint64_t generation);

    /** The oldest received report's payload (the bytes after the id, at most capacity) into buffer,
        waiting up to waitMs; false at once when the device is not open or is marked removed. */
    bool readInputReport (int deviceId, std::uint8_t* buffer, std::uint8_t capacity, int waitMs);

    /** As readInputReport, returning the report's id; any capacity. The wait holds the open device,
        not the map lock. */
    std::optional<std::uint8_t> takeReport (int deviceId, std::uint8_t* buffer, std::size_t capacity, int waitMs);

    /** Writes report id + payload, zero-padded to the device's output-report length; waits up to
        2000 ms for the device. */
    bool writeReport (int deviceId, std::uint8_t reportId, const std::uint8_t* payload, std::uint16_t payloadLength);

    /** Makes reads and writes of the open device fail at once (a firmware update took it over). */
    void markDeviceRemoved (int deviceId);

    /** Drops the device from both maps now and emits deviceRemoved on the caller's thread. */
    void removeDevice (int deviceId);

    /** One scan: removals first, then arrivals. */
    void rescan();

    /** Held around one command and its reply by the device objects; the registry never takes it. */
    std::mutex& getExchangeLock() { return exchangeLock; }

    void timerCallback() override;

private:

    std::vector<HidDeviceInfo> enumerate();

    platform::hid::HidSystem& system;

    std::mutex exchangeLock;

    // Any thread; guards everything below, and every open device's use count and removed flag.
    mutable std::mutex mapLock;
    std::unordered_map<int, HidDeviceInfo> present;
    // Shared so that a report taker keeps its device alive through a wait made without the map lock.
    std::unordered_map<int, std::shared_ptr<OpenHidDevice>> open;
    std::uint64_t nextGeneration = 1;

    // Message thread only (rescan): interfaces left out because another present path holds their id,
    // by path, so they are not reopened every scan.
    std::map<juce::String, int> duplicatePaths;

    JUCE_DECLARE_NON_COPYABLE (HidDevices)
};
