#pragma once

#include <firmware/catalogue/DeviceCatalogue.h>
#include <sync/SupportedUsbDevice.h>

namespace testsupport
{
/** Sets the device catalogue (and so the supported-device list) for a test, and puts both lists back
    as they were afterwards. Header-only: its users link the firmware catalogue. */
struct CatalogueScope
{
    explicit CatalogueScope (const std::list<SupportedDevice>& entries)
        : savedCatalogue (deviceCatalogue), savedSupported (supportedUsbDevices)
    {
        mergeSupportedDevices (entries);
    }

    ~CatalogueScope()
    {
        deviceCatalogue = savedCatalogue;
        supportedUsbDevices = savedSupported;
    }

    CatalogueScope (const CatalogueScope&) = delete;
    CatalogueScope& operator= (const CatalogueScope&) = delete;

    std::list<SupportedDevice> savedCatalogue;
    std::list<SupportedUsbDevice> savedSupported;
};
} // namespace testsupport
