/*
 * Checks how firmware versions compare and print, how a merge rebuilds the device catalogue, and
 * how endpoint names are matched against it. deviceCatalogue and supportedUsbDevices are globals
 * that a merge replaces, so the name test saves the catalogue and merges it back at the end.
 */
#include <firmware/catalogue/DeviceCatalogue.h>
#include <sync/SupportedUsbDevice.h>

#include <gtest/gtest.h>

TEST (FirmwareVersion, ComparesMajorFirstAndPrintsDecimal)
{
    EXPECT_LT ((FirmwareVersion { 1, 9, 9 }), (FirmwareVersion { 2, 0, 0 }));
    EXPECT_LT ((FirmwareVersion { 2, 1, 8 }), (FirmwareVersion { 2, 1, 9 }));
    EXPECT_EQ ((FirmwareVersion { 2, 1, 9 }), (FirmwareVersion { 2, 1, 9 }));
    EXPECT_EQ ((FirmwareVersion { 10, 0, 255 }).toString(), "10.0.255");
}

TEST (DeviceCatalogue, MergeReplacesTheCatalogueAndKeepsItsOrder)
{
    // This first merge must leave no trace: 56 is gone after the second one.
    mergeSupportedDevices ({ { 56, {}, "first", std::nullopt }, { 9999, {}, "unknown", std::nullopt } });
    mergeSupportedDevices ({ { 85, {}, "", std::nullopt }, { 9999, {}, "", std::nullopt }, { 8, {}, "", std::nullopt } });

    ASSERT_EQ (deviceCatalogue.size(), 3u);
    EXPECT_EQ (deviceCatalogue.front().productId, 85);

    // product ids without a row add nothing; the row is copied whatever its vendor
    ASSERT_EQ (supportedUsbDevices.size(), 2u);
    EXPECT_EQ (supportedUsbDevices.front().name, "Brozel");
    EXPECT_EQ (supportedUsbDevices.back().name, "Wendro");
    EXPECT_EQ (supportedUsbDevices.back().updateModeProductId, 9);
}

TEST (DeviceCatalogue, KnownDeviceNamesAreCataloguedNamesInsideTheEndpointName)
{
    const auto saved = deviceCatalogue;
    // The second entry has an empty name. An empty string is contained in every other, yet it must
    // not make every endpoint a known device. Matching also respects case.
    mergeSupportedDevices ({ { 8, {}, "TALMIR Wendro v2", {} }, { 68, {}, "", {} } });

    struct Case
    {
        const char* name;
        bool known;
    };

    const Case cases[] = {
        { "TALMIR Wendro v2", true },
        { "Microphone (TALMIR Wendro v2), USB Audio", true },
        { "talmir wendro v2, USB Audio", false },
        { "TALMIR Wendro", false },
        { "HDA Intel PCH, ALC892 Analog", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (isKnownDeviceName (c.name), c.known);
    }

    mergeSupportedDevices (saved);
}
