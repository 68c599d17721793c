/*
 * Works from the quickest evidence to the slowest: update mode, then the reported version, then
 * questions over HID. The first step that settles the matter returns, so a unit whose version is
 * already behind the catalogue is not asked anything.
 */
#include "FirmwareUpdateCheck.h"

#include "DeviceCatalogue.h"
#include "WirelessControlCommands.h"

#include <hid/HidDevices.h>
#include <sync/SupportedUsbDevice.h>

#include <algorithm>
#include <initializer_list>

namespace
{
bool isOneOf (std::uint16_t productId, std::initializer_list<std::uint16_t> ids)
{
    return std::find (ids.begin(), ids.end(), productId) != ids.end();
}

// The wireless products that answer the update questions over HID.
bool answersUpdateQueries (std::uint16_t productId)
{
    return isOneOf (productId, { 41, 42, 45, 46, 61, 68, 70, 86, 88, 95, 97, 99, 110, 112 });
}
} // namespace

bool isFirmwareUpdateAvailable (int deviceId, HidDevices& registry)
{
    const auto info = registry.getDeviceInfo (deviceId);
    if (! info)
        return false;

    if (isUsbDeviceInUpdateMode (info->vendorId, info->productId))
        return true;

    const FirmwareVersion version { info->firmwareVersion[0], info->firmwareVersion[1], info->firmwareVersion[2] };

    // These units report no usable version before 0.3.0; they are not offered an update by version.
    if (isOneOf (info->productId, { 105, 106, 125, 129 }) && ! version.isAtLeast ({ 0, 3, 0 }))
        return false;

    // A current match does not end the check. Version 1.2.3 against latest 1.3.0 returns true;
    // 1.3.0 against 1.3.0 goes on to the steps below.
    for (const auto& entry : deviceCatalogue)
        if (entry.productId == info->productId && version < entry.latest)
            return true;

    if (isOneOf (info->productId, { 30, 31 }))
        return true;

    if (! answersUpdateQueries (info->productId))
        return false;

    const auto claim = HidDevices::acquire (registry, deviceId);
    std::uint8_t status = 0;

    // The two questions read opposite ways: 0 means yes for '8', non-zero means yes for '6'. The
    // call's success must be tested first, since status starts at 0 and an unanswered '8' would
    // otherwise count as yes.
    if (isOneOf (info->productId, { 61, 99 }) && sendWirelessQuery (deviceId, '8', status, registry) && status == 0)
        return true;

    if (sendWirelessQuery (deviceId, '6', status, registry) && status != 0)
        return true;

    probeWirelessDevice (deviceId, registry);
    return false;
}
