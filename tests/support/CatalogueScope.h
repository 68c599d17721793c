#pragma once

#include <firmware/DeviceCatalogue.h>

namespace testsupport
{
/** Sets the device catalogue (and so the supported-device list) for a test, and puts the previous
    one back afterwards. Header-only: its users link the firmware catalogue. */
struct CatalogueScope
{
    explicit CatalogueScope (const std::list<SupportedDevice>& entries) : saved (deviceCatalogue) { mergeSupportedDevices (entries); }
    ~CatalogueScope() { mergeSupportedDevices (saved); }

    CatalogueScope (const CatalogueScope&) = delete;
    CatalogueScope& operator= (const CatalogueScope&) = delete;

    std::list<SupportedDevice> saved;
};
} // namespace testsupport
