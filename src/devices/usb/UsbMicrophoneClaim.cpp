/*
 * Moves the claim between devices, giving up the old one first so that a declined target leaves
 * nothing claimed.
 */
#include "UsbMicrophoneClaim.h"

bool UsbMicrophoneClaim::retarget (HidDevices& registry, int id, const std::function<bool (std::uint16_t)>& attachesTo)
{
    handle.reset();

    const auto info = registry.getDeviceInfo (id);
    if (! info || ! attachesTo (info->productId))
    {
        exchangeTarget = -1;
        return false;
    }

    exchangeTarget = id;
    handle = HidDevices::acquire (registry, id);
    return true;
}
