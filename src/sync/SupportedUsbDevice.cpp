/*
 * Identifies USB devices by vendor and product id from a table whose rows pair a normal product id
 * with the id used in update mode. The lookups read supportedUsbDevices, a changeable list that
 * starts as a copy of the constant built-in rows. They scan it from the front, so the first
 * matching row wins. No function here takes a lock, so a change to the list must not run alongside
 * a lookup.
 */
#include "SupportedUsbDevice.h"

#include <BuildSettings.h>

// Several rows may share a name, one for each product id, and two rows may share an update id, as
// 76 and 84 do with 77. Product id 61 occurs under both vendor constants, so a product id alone
// does not identify a device.
const std::list<SupportedUsbDevice> builtInUsbDevices {
    { BuildSettings::makerVendorId, 8, 9, "Wendro" },
    { BuildSettings::makerVendorId, 10, 11, "Tovrik" },
    { BuildSettings::makerVendorId, 3, 4, "Lornic" },
    { BuildSettings::makerVendorId, 21, 22, "Lornic Mini" },
    { BuildSettings::makerVendorId, 26, 27, "Quarn" },
    { BuildSettings::makerVendorId, 30, SupportedUsbDevice::noUpdateMode, "Penrik II" },
    { BuildSettings::makerVendorId, 31, SupportedUsbDevice::noUpdateMode, "Penrik II" },
    { BuildSettings::makerVendorId, 45, SupportedUsbDevice::noUpdateMode, "Penrik II" },
    { BuildSettings::makerVendorId, 46, SupportedUsbDevice::noUpdateMode, "Penrik II" },
    { BuildSettings::makerVendorId, 41, SupportedUsbDevice::noUpdateMode, "Penrik II" },
    { BuildSettings::makerVendorId, 42, SupportedUsbDevice::noUpdateMode, "Penrik II" },
    { BuildSettings::makerVendorId, 68, SupportedUsbDevice::noUpdateMode, "Betrin" },
    { BuildSettings::makerVendorId, 70, SupportedUsbDevice::noUpdateMode, "Betrin" },
    { BuildSettings::makerVendorId, 60, 61, "Yaskel Digital" },
    { BuildSettings::makerVendorId, 86, SupportedUsbDevice::noUpdateMode, "Kestal" },
    { BuildSettings::makerVendorId, 88, SupportedUsbDevice::noUpdateMode, "Kestal" },
    { BuildSettings::makerVendorId, 95, SupportedUsbDevice::noUpdateMode, "Penrik" },
    { BuildSettings::makerVendorId, 97, SupportedUsbDevice::noUpdateMode, "Penrik" },
    { BuildSettings::makerVendorId, 99, SupportedUsbDevice::noUpdateMode, "Quibrel" },
    { BuildSettings::makerVendorId, 105, SupportedUsbDevice::noUpdateMode, "Nolvar" },
    { BuildSettings::makerVendorId, 106, SupportedUsbDevice::noUpdateMode, "Nolvar" },
    { BuildSettings::makerVendorId, 125, SupportedUsbDevice::noUpdateMode, "Nolvar CAMERA" },
    { BuildSettings::makerVendorId, 129, SupportedUsbDevice::noUpdateMode, "Nolvar CAMERA" },
    { BuildSettings::makerVendorId, 110, SupportedUsbDevice::noUpdateMode, "Fennor II" },
    { BuildSettings::makerVendorId, 112, SupportedUsbDevice::noUpdateMode, "Fennor II" },
    { BuildSettings::makerVendorId, 34, SupportedUsbDevice::noUpdateMode, "Yevra" },
    { BuildSettings::makerVendorId, 28, 29, "Sobrin" },
    { BuildSettings::makerVendorId, 35, SupportedUsbDevice::noUpdateMode, "Ubrix" },
    { BuildSettings::makerVendorId, 51, 52, "Pettar" },
    { BuildSettings::makerVendorId, 48, SupportedUsbDevice::noUpdateMode, "Dravel Quelt" },
    { BuildSettings::makerVendorId, 55, SupportedUsbDevice::noUpdateMode, "Dravel Quelt" },
    { BuildSettings::makerVendorId, 114, SupportedUsbDevice::noUpdateMode, "Dravel Quelt" },
    { BuildSettings::makerVendorId, 120, SupportedUsbDevice::noUpdateMode, "Dravel Quelt" },
    { BuildSettings::makerVendorId, 79, SupportedUsbDevice::noUpdateMode, "Dravel Ambrin" },
    { BuildSettings::makerVendorId, 80, SupportedUsbDevice::noUpdateMode, "Dravel Ambrin" },
    { BuildSettings::makerVendorId, 115, SupportedUsbDevice::noUpdateMode, "Dravel Ambrin" },
    { BuildSettings::makerVendorId, 121, SupportedUsbDevice::noUpdateMode, "Dravel Ambrin" },
    { BuildSettings::makerVendorId, 58, 59, "Nimsel" },
    { BuildSettings::makerVendorId, 62, 63, "Hadrel" },
    { BuildSettings::makerVendorId, 53, 54, "Lornic+" },
    { BuildSettings::makerVendorId, 74, 75, "Zelbin USB" },
    { BuildSettings::makerVendorId, 76, 77, "Ombril" },
    { BuildSettings::makerVendorId, 84, 77, "Ombril" },
    { BuildSettings::makerVendorId, 56, SupportedUsbDevice::noUpdateMode, "Brozel" },
    { BuildSettings::makerVendorId, 85, SupportedUsbDevice::noUpdateMode, "Brozel" },
    { BuildSettings::makerVendorId, 90, 91, "Carvel (Kestal)" },
    { BuildSettings::makerVendorId, 101, 103, "Aldrup" },
    { BuildSettings::makerVendorId, 122, 123, "Carvel+" },
    { BuildSettings::secondVendorId, 61, SupportedUsbDevice::noUpdateMode, "Skarvo TX" },
};

// Must stay below builtInUsbDevices: globals in one source file are initialised in order, and this
// one copies the other.
std::list<SupportedUsbDevice> supportedUsbDevices (builtInUsbDevices);

namespace
{
bool matchesUpdateMode (const SupportedUsbDevice& row, std::uint16_t productId)
{
    // The "no update mode" marker is not an id: a device reporting 0xFFFF is not in update mode.
    return row.updateModeProductId != SupportedUsbDevice::noUpdateMode && row.updateModeProductId == productId;
}
} // namespace

// Matches a device in either mode, so 28 and 29 lead to the same row. The result points into
// supportedUsbDevices, or is null when no row matches. Adding other rows to a std::list leaves the
// pointer valid; removing its row or replacing the list's contents does not.
const SupportedUsbDevice* findSupportedUsbDevice (std::uint16_t vendorId, std::uint16_t productId)
{
    for (const auto& row : supportedUsbDevices)
        if (row.vendorId == vendorId && (row.productId == productId || matchesUpdateMode (row, productId)))
            return &row;

    return nullptr;
}

bool isKnownUsbDevice (std::uint16_t vendorId, std::uint16_t productId)
{
    return findSupportedUsbDevice (vendorId, productId) != nullptr;
}

// A device keeps its name when it switches to update mode, since both ids find the same row. An
// unknown device gives an empty string.
juce::String getUsbDeviceName (std::uint16_t vendorId, std::uint16_t productId)
{
    if (const auto* row = findSupportedUsbDevice (vendorId, productId))
        return row->name;

    return {};
}

// Looks at update ids only: 9 gives true, while 8, the normal id of the same row, gives false. An
// unknown device also gives false.
bool isUsbDeviceInUpdateMode (std::uint16_t vendorId, std::uint16_t productId)
{
    for (const auto& row : supportedUsbDevices)
        if (row.vendorId == vendorId && matchesUpdateMode (row, productId))
            return true;

    return false;
}

// Tells which id a device in normal mode will have once it is in update mode. The id comes from
// the table and cannot be computed, since it is not always the next number: 101 leads to 103.
std::uint16_t getUpdateModeProductId (std::uint16_t vendorId, std::uint16_t productId)
{
    // Compares the normal id only, so passing an id that is already an update id, such as 103,
    // finds no row.
    for (const auto& row : supportedUsbDevices)
        if (row.vendorId == vendorId && row.productId == productId)
            return row.updateModeProductId;

    // The same marker comes back for an unknown device and for a known one without an update mode;
    // isKnownUsbDevice tells the two apart.
    return SupportedUsbDevice::noUpdateMode;
}
