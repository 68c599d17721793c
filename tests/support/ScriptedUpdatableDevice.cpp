/*
 * Keeps one logical device on the scripted bus while its identity changes, by unplugging the
 * current scripted device and plugging in a new one. Each plugged device gets a write handler that
 * goes through the shared Route, so writes reach the same place whichever identity is shown. The
 * route's lock is held while the owner's handler runs, the object's lock guards the identity and
 * the device pointer, and a handler that replies takes them in that order.
 */
#include "ScriptedUpdatableDevice.h"

#include <hid/HidDeviceId.h>

namespace testsupport
{
// Shared by the write handlers of every identity the device has shown: a write that comes after
// the device was destroyed finds no handler; one that runs holds the destructor off.
struct ScriptedUpdatableDevice::Route
{
    std::mutex lock;
    Handler handler;
};

ScriptedUpdatableDevice::ScriptedUpdatableDevice (ScriptedHidSystem& s, Identity first, Handler handler)
    : system (s), route (std::make_shared<Route>())
{
    // Set before plugging in, so that no write can find the route without its handler.
    route->handler = std::move (handler);
    std::lock_guard guard (lock);
    plugLocked (std::move (first));
}

ScriptedUpdatableDevice::~ScriptedUpdatableDevice()
{
    {
        // Waits for a running handler, and lets go before the object's lock is taken: that handler
        // may need the object's lock to reply, so holding both the other way round could deadlock.
        std::lock_guard guard (route->lock);
        route->handler = nullptr;
    }
    std::lock_guard guard (lock);
    unplugLocked();
}

void ScriptedUpdatableDevice::reenumerate (Identity next)
{
    std::lock_guard guard (lock);
    unplugLocked();
    plugLocked (std::move (next));
}

void ScriptedUpdatableDevice::leave()
{
    std::lock_guard guard (lock);
    unplugLocked();
}

void ScriptedUpdatableDevice::comeBack (Identity next)
{
    std::lock_guard guard (lock);
    if (device == nullptr)
        plugLocked (std::move (next));
}

void ScriptedUpdatableDevice::reply (Bytes report, int delayMs)
{
    std::lock_guard guard (lock);
    if (device != nullptr)
        device->pushInputReport (std::move (report), delayMs);
}

bool ScriptedUpdatableDevice::isPresent() const
{
    std::lock_guard guard (lock);
    return device != nullptr;
}

ScriptedUpdatableDevice::Identity ScriptedUpdatableDevice::getIdentity() const
{
    std::lock_guard guard (lock);
    return identity;
}

int ScriptedUpdatableDevice::getDeviceId() const
{
    std::lock_guard guard (lock);
    return makeHidDeviceId (identity.vendorId, identity.productId, identity.serialNumber);
}

ScriptedHidDevice* ScriptedUpdatableDevice::getDevice() const
{
    std::lock_guard guard (lock);
    return device;
}

std::uint16_t ScriptedUpdatableDevice::versionNumberOf (std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    // Version 2.3.4 gives 0x0234; minor and patch have four bits each, so 16 wraps to 0.
    return static_cast<std::uint16_t> (major << 8 | (minor & 0x0F) << 4 | (patch & 0x0F));
}

void ScriptedUpdatableDevice::plugLocked (Identity next)
{
    identity = std::move (next);

    ScriptedHidDevice::Description description;
    description.vendorId = identity.vendorId;
    description.productId = identity.productId;
    description.serialNumber = identity.serialNumber;
    description.versionNumber = identity.versionNumber;
    description.outputReportLength = identity.outputReportLength;
    device = &system.plug (std::move (description));

    // Held weakly, so a write handler that outlives this object does not keep the route alive; the
    // locked copy keeps the mutex in being during a call.
    device->onWrite ([weakRoute = std::weak_ptr<Route> (route)] (const Bytes& report) {
        if (auto r = weakRoute.lock())
        {
            std::lock_guard guard (r->lock);
            if (r->handler)
                r->handler (report);
        }
    });
}

void ScriptedUpdatableDevice::unplugLocked()
{
    if (device == nullptr)
        return;
    system.unplug (*device);
    device = nullptr;
}
} // namespace testsupport
