/*
 * Finds the report ids of two exchanges from one product list: familyOf sorts a device by vendor
 * and product id, and pick chooses between the two numbers its caller supplies.
 */
#include "UsbMicReportId.h"

#include <hid/HidDevices.h>

#include <BuildSettings.h>

namespace
{
enum class Family { none, single, twoInput };

Family familyOf (HidDevices& registry, int deviceId)
{
    const auto info = registry.getDeviceInfo (deviceId);
    // Product ids are only meaningful within one vendor, so the vendor is compared before the
    // switch.
    if (! info || info->vendorId != BuildSettings::makerVendorId)
        return Family::none;

    switch (info->productId)
    {
        case 21: case 26: case 28: case 51: case 53: case 58: case 60: case 62: case 74: case 76: case 84:
            return Family::single;
        case 35:
            return Family::twoInput;
        default:
            return Family::none;
    }
}

bool pick (Family family, std::uint8_t single, std::uint8_t twoInput, std::uint8_t& reportId)
{
    if (family == Family::none)
        return false;
    // Family::none has already returned, so whatever is not single is twoInput.
    reportId = family == Family::single ? single : twoInput;
    return true;
}
} // namespace

bool usbMicReportId (HidDevices& registry, int deviceId, std::uint8_t& reportId)
{
    return pick (familyOf (registry, deviceId), 8, 10, reportId);
}

bool usbMicProcessingReportId (HidDevices& registry, int deviceId, std::uint8_t& reportId)
{
    return pick (familyOf (registry, deviceId), 4, 6, reportId);
}
