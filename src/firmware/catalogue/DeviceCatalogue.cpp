/*
 * Fills the process-wide device catalogue in one merge, which also rebuilds the USB list from it,
 * and answers lookups by scanning the entries in order.
 */
#include "DeviceCatalogue.h"

#include <sync/SupportedUsbDevice.h>

std::list<SupportedDevice> deviceCatalogue;

void mergeSupportedDevices (const std::list<SupportedDevice>& devices)
{
    deviceCatalogue = devices;

    supportedUsbDevices.clear();

    for (const auto& entry : deviceCatalogue)
    {
        for (const auto& row : builtInUsbDevices)
        {
            if (row.productId == entry.productId)
            {
                supportedUsbDevices.push_back (row);
                break;
            }
        }
    }
}

std::optional<SupportedDevice> findCatalogueEntry (std::uint16_t productId)
{
    for (const auto& entry : deviceCatalogue)
        if (entry.productId == productId)
            return entry;
    return std::nullopt;
}

bool isKnownDeviceName (const juce::String& name)
{
    // The empty name is ruled out first: a string contains the empty string, so a nameless entry
    // would match whatever endpoint is asked about.
    for (const auto& entry : deviceCatalogue)
        if (entry.name.isNotEmpty() && name.contains (entry.name))
            return true;
    return false;
}
