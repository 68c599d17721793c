#include <app/StartupDeviceTable.h>
#include <firmware/DeviceCatalogue.h>
#include <sync/SupportedUsbDevice.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
const std::vector<std::uint16_t> startupOrder { 21, 31, 30, 46, 45, 42, 41, 28, 26, 35, 8,  53, 74, 76, 84, 70,
                                                68, 88, 86, 106, 105, 97, 95, 99, 125, 129, 51, 58, 62, 56, 85 };

class StartupCatalogue : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        askedFor.clear();
        mergeSupportedDevices (buildStartupDeviceTable ([] (std::uint16_t pid) {
            askedFor.push_back (pid);
            return FirmwareVersion { 1, 2, (std::uint8_t) pid };
        }));
    }

    static inline std::vector<std::uint16_t> askedFor;
};

constexpr auto maker = BuildSettings::makerVendorId;
} // namespace

TEST_F (StartupCatalogue, CatalogueAndWorkingListFollowTheTableOrder)
{
    EXPECT_EQ (askedFor, startupOrder);

    std::vector<std::uint16_t> catalogueIds, workingIds;
    for (const auto& d : deviceCatalogue)
        catalogueIds.push_back (d.productId);
    for (const auto& row : supportedUsbDevices)
        workingIds.push_back (row.productId);

    EXPECT_EQ (catalogueIds, startupOrder);
    EXPECT_EQ (workingIds, startupOrder);

    const auto& first = deviceCatalogue.front();
    EXPECT_EQ (first.name, "TALMIR Lornic Mini");
    EXPECT_FALSE (first.minimum.has_value());
    EXPECT_EQ (first.latest, (FirmwareVersion { 1, 2, 21 }));
    EXPECT_EQ (std::next (deviceCatalogue.begin())->minimum, (FirmwareVersion { 2, 1, 9 }));
    EXPECT_EQ (std::next (deviceCatalogue.begin(), 16)->minimum, (FirmwareVersion { 0, 0, 2 }));
    EXPECT_EQ (std::next (deviceCatalogue.begin(), 29)->name, "");
}

TEST_F (StartupCatalogue, LookupsAfterStartUp)
{
    struct Case
    {
        const char* label;
        std::uint16_t productId;
        bool known;
        const char* name;
        bool updateMode;
        std::uint16_t updateModeId;
    };

    const Case cases[] = {
        { "row dropped at start-up", 48, false, "", false, SupportedUsbDevice::noUpdateMode },
        { "shared update-mode id", 77, true, "Ombril", true, SupportedUsbDevice::noUpdateMode },
        { "first of the pair", 76, true, "Ombril", false, 77 },
        { "second of the pair", 84, true, "Ombril", false, 77 },
        { "no update mode", 30, true, "Penrik II", false, SupportedUsbDevice::noUpdateMode },
        { "wendro update mode", 9, true, "Wendro", true, SupportedUsbDevice::noUpdateMode },
        { "unlisted product", 1000, false, "", false, SupportedUsbDevice::noUpdateMode },
        { "0xFFFF is no product", 0xFFFF, false, "", false, SupportedUsbDevice::noUpdateMode },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (isKnownUsbDevice (maker, c.productId), c.known);
        EXPECT_EQ (getUsbDeviceName (maker, c.productId), juce::String (c.name));
        EXPECT_EQ (isUsbDeviceInUpdateMode (maker, c.productId), c.updateMode);
        EXPECT_EQ (getUpdateModeProductId (maker, c.productId), c.updateModeId);
    }
}

TEST_F (StartupCatalogue, OtherVendorIsNotTheMakers)
{
    if (BuildSettings::makerVendorId == BuildSettings::secondVendorId)
        GTEST_SKIP() << "built with one vendor id for both";

    EXPECT_FALSE (isKnownUsbDevice ((std::uint16_t) (maker + 1), 8));
    EXPECT_FALSE (isKnownUsbDevice (BuildSettings::secondVendorId, 61)); // its row is not in the catalogue
}
