#pragma once

#include <hid/HidDevices.h>

#include <atomic>
#include <cstdint>
#include <functional>

/** The attachment of a USB microphone object: the claim on the device it is pointed at and the id its
    parameter exchanges go to. A target change drops the old claim and claims the new device when it
    is one of the object's products.

    Threads: retarget and release on the message thread, while the owner's poll timer is stopped, so
    a tick reads the target without a lock; target from any thread. */
class UsbMicrophoneClaim
{
public:
    UsbMicrophoneClaim() = default;

    /** Drops the present claim; claims id when the registry knows it and attachesTo accepts its
        product id, and the target becomes id, else -1. True when claimed. */
    bool retarget (HidDevices& registry, int id, const std::function<bool (std::uint16_t)>& attachesTo);

    /** Drops the claim and keeps the target (the owner's destructor). */
    void release() noexcept { handle.reset(); }

    /** The claimed device, -1 when none. */
    int target() const noexcept { return exchangeTarget.load(); }

private:
    HidDevices::DeviceHandle handle;
    std::atomic<int> exchangeTarget { -1 }; // written only while the owner's timer is stopped

    JUCE_DECLARE_NON_COPYABLE (UsbMicrophoneClaim)
};
