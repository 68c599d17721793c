/*
 * Turns a device's registry record into channel counts by looking up its audio endpoint, except
 * for wireless receivers, whose counts are fixed.
 */
#include "DeviceChannelCounts.h"

#include <hid/HidProductFamily.h>
#include <platform/audio/AudioEndpoints.h>

int getDeviceInputChannelCount (platform::audio::AudioSystem& system, std::optional<HidDeviceInfo> info)
{
    if (! info)
        return 0;
    if (isWirelessRxProductId (info->productId))
        return 2;
    // The last argument picks the side: true for capture, false for render.
    return platform::audio::endpointChannelCountByKey (system, info->usbInterfaceId, true);
}

int getDeviceOutputChannelCount (platform::audio::AudioSystem& system, std::optional<HidDeviceInfo> info)
{
    if (! info || isWirelessRxProductId (info->productId))
        return 0;
    return platform::audio::endpointChannelCountByKey (system, info->usbInterfaceId, false);
}
