/*
 * Answers capability questions from two facts, a device's product id and its firmware version.
 * lookUp fetches both from the registry and gives nothing for an unknown device or another vendor,
 * which each public function turns into its negative answer. The rest is a choice by product: some
 * switch at a firmware version, the others are decided by a fixed list. Each function has its own
 * list, so a new product must be entered in each one that should recognise it.
 */
#include "OstrelFxCapability.h"

#include <hid/HidDevices.h>

#include <BuildSettings.h>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace
{
struct Device
{
    int productId;
    int version; // major x 65536 + minor x 256 + patch
};

// Packs the parts so that one integer comparison orders versions, 2.1.3 being 131331; this holds
// while minor and patch stay below 256.
constexpr int version (int major, int minor, int patch) { return major * 65536 + minor * 256 + patch; }

std::optional<Device> lookUp (const HidDevices& registry, int deviceId)
{
    const auto info = registry.getDeviceInfo (deviceId);
    if (! info || info->vendorId != BuildSettings::makerVendorId)
        return std::nullopt;
    const auto& v = info->firmwareVersion;
    return Device { info->productId, version (v[0], v[1], v[2]) };
}

bool oneOf (int productId, std::initializer_list<int> ids)
{
    return std::find (ids.begin(), ids.end(), productId) != ids.end();
}
} // namespace

bool isOstrelFxCapable (const HidDevices& registry, int deviceId)
{
    const auto d = lookUp (registry, deviceId);
    if (! d)
        return false;
    if (d->productId == 21)
        return d->version >= version (1, 1, 9);
    if (d->productId == 26)
        return d->version >= version (2, 0, 4);
    return oneOf (d->productId, { 28, 35, 51, 53, 58, 60, 62, 74, 76, 84 });
}

int ostrelFxGeneration (const HidDevices& registry, int deviceId)
{
    const auto d = lookUp (registry, deviceId);
    if (! d)
        return 0;
    if (d->productId == 21)
        return d->version >= version (2, 1, 3) ? 2 : 1;
    if (d->productId == 28)
        return d->version >= version (1, 0, 4) ? 2 : 1;
    if (oneOf (d->productId, { 26, 35 }))
        return 1;
    return oneOf (d->productId, { 51, 53, 56, 57, 58, 60, 62, 74, 76, 84, 85 }) ? 2 : 0;
}

bool usesIndexedOstrelFxAccess (const HidDevices& registry, int deviceId)
{
    const auto d = lookUp (registry, deviceId);
    if (! d)
        return false;
    if (d->productId == 21)
        return d->version >= version (2, 1, 3);
    if (d->productId == 28)
        return d->version >= version (1, 0, 4);
    return oneOf (d->productId, { 51, 53, 58, 60, 62, 74, 76, 84 });
}

bool usesCompactOstrelFxFields (const HidDevices& registry, int deviceId)
{
    const auto d = lookUp (registry, deviceId);
    if (! d)
        return false;
    if (d->productId == 21)
        return d->version < version (2, 1, 3);
    // One patch above the limit for indexed access, so product 28 at 1.0.4 has both indexed access
    // and compact fields.
    if (d->productId == 28)
        return d->version < version (1, 0, 5);
    return oneOf (d->productId, { 26, 35 });
}
