#pragma once

#include "ScriptedHidSystem.h"

#include <BuildSettings.h>

#include <functional>
#include <memory>
#include <mutex>

namespace testsupport
{
/** A device on the scripted HID system that a firmware update resets: it leaves the bus and comes
    back under another identity (product id, serial number, version), as a device entering or leaving
    its update mode does, or stays away as an unplugged one does. Every report written to whichever
    identity it shows goes to one handler, on the writer's thread; the handler answers with reply.

    The simulators of the device families (ScriptedWiredUnit, ...) are built on it: each keeps its
    state and its flash, and answers from them.

    Thread-safe. The handler is never called once the destructor has begun, and the destructor waits
    for a call that runs: declare this after everything the handler uses. */
class ScriptedUpdatableDevice
{
public:
    /** What the device shows on the bus. */
    struct Identity
    {
        std::uint16_t vendorId = BuildSettings::makerVendorId;
        std::uint16_t productId = 0;
        juce::String serialNumber;
        /** The version as the registry reads it: major << 8 | minor << 4 | patch. */
        std::uint16_t versionNumber = 0;
        std::uint32_t outputReportLength = 65;

        bool operator== (const Identity&) const = default;
    };

    /** Called with every report written to the device (report id first). */
    using Handler = std::function<void (const Bytes& report)>;

    /** Plugs the device in as first; it is listed at the registry's next scan. */
    ScriptedUpdatableDevice (ScriptedHidSystem& system, Identity first, Handler handler);
    /** Leaves the bus, and calls the handler no more. */
    ~ScriptedUpdatableDevice();

    /** Leaves the bus and comes back at once as next: the registry sees both at its next scan. */
    void reenumerate (Identity next);
    /** Leaves the bus and stays away. */
    void leave();
    /** Comes back as next after leave. */
    void comeBack (Identity next);

    /** Sends an input report (report id first) from the identity shown now; nothing while away. */
    void reply (Bytes report, int delayMs = 0);

    bool isPresent() const;
    Identity getIdentity() const;
    /** The registry's id of the identity shown now (or last). */
    int getDeviceId() const;
    /** The scripted device of the identity shown now; null while away. Valid until the next change. */
    ScriptedHidDevice* getDevice() const;

    /** The version number the registry reads as major.minor.patch. */
    static std::uint16_t versionNumberOf (std::uint8_t major, std::uint8_t minor, std::uint8_t patch);

private:
    struct Route;

    void plugLocked (Identity next);
    void unplugLocked();

    ScriptedHidSystem& system;
    std::shared_ptr<Route> route;   // what every identity's write handler calls through

    mutable std::recursive_mutex lock;   // guards the two below
    Identity identity;
    ScriptedHidDevice* device = nullptr;
};
} // namespace testsupport
