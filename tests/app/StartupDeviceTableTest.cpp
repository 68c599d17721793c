/*
 * Checks the device catalogue as start-up leaves it. The suite builds the start-up table once with
 * a callback that supplies the latest firmware versions, merges it into the global catalogue, and
 * the tests then only read. One compares the catalogue row by row with the table written out here,
 * the others query the lookup functions by vendor and product id.
 */
#include <app/StartupDeviceTable.h>
#include <firmware/catalogue/DeviceCatalogue.h>
#include <sync/SupportedUsbDevice.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
// One expected catalogue row. An empty minimum means the entry must have no minimum version, which
// differs from a version of 0.0.0.
struct Row
{
    std::uint16_t productId;
    const char* name;
    std::optional<FirmwareVersion> minimum;
};

const FirmwareVersion receivers { 2, 1, 9 };
const FirmwareVersion betrin { 0, 0, 2 };

// The start-up table as the catalogue must hold it, in order.
const std::vector<Row> startupTable {
    { 21, "TALMIR Lornic Mini", {} }, { 31, "Penrik II RX", receivers }, { 30, "", receivers },
    { 46, "Penrik II RX", receivers }, { 45, "", receivers }, { 42, "Penrik II RX", receivers },
    { 41, "", receivers }, { 28, "TALMIR Sobrin", {} }, { 26, "TALMIR Quarn", {} },
    { 35, "TALMIR Ubrix", {} }, { 8, "TALMIR Wendro v2", {} }, { 53, "TALMIR Lornic+", {} },
    { 74, "TALMIR Zelbin USB", {} }, { 76, "TALMIR Ombril", {} }, { 84, "TALMIR Ombril", {} },
    { 70, "Betrin RX", betrin }, { 68, "", betrin }, { 88, "Kestal RX", {} },
    { 86, "", {} }, { 106, "Nolvar", {} }, { 105, "", {} },
    { 97, "Penrik RX", {} }, { 95, "", {} }, { 99, "", {} },
    { 125, "Nolvar CAMERA", {} }, { 129, "Nolvar CAMERA", {} }, { 51, "TALMIR Pettar", {} },
    { 58, "TALMIR Nimsel", {} }, { 62, "TALMIR Hadrel", {} }, { 56, "", {} },
    { 85, "Brozel", {} },
};

std::vector<std::uint16_t> productIdsOf (const std::vector<Row>& rows)
{
    std::vector<std::uint16_t> ids;
    for (const auto& row : rows)
        ids.push_back (row.productId);
    return ids;
}

// The catalogue is global, so it is filled once for the suite, before its first test, and not per
// test. askedFor is static for the same reason: the callback fills it during that one set-up.
class StartupCatalogue : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Cleared so that running the suite again in one process does not append to the ids of the
        // first run.
        askedFor.clear();
        mergeSupportedDevices (buildStartupDeviceTable ([] (std::uint16_t pid) {
            askedFor.push_back (pid);
            // The last part is the product id, so a version attached to the wrong row shows up:
            // product 129 must end with 1.2.129. The ids in the table all fit in eight bits, so
            // the cast loses nothing.
            return FirmwareVersion { 1, 2, (std::uint8_t) pid };
        }));
    }

    static inline std::vector<std::uint16_t> askedFor;
};

constexpr auto maker = BuildSettings::makerVendorId;
} // namespace

TEST_F (StartupCatalogue, CatalogueHoldsTheWholeTableInOrder)
{
    const auto startupOrder = productIdsOf (startupTable);
    // The builder must ask for a version once per row and in table order, including rows with an
    // empty name.
    EXPECT_EQ (askedFor, startupOrder);

    // Has to stop the test on a mismatch, because the loop below advances the catalogue's iterator
    // by the table's size and could run past its end.
    ASSERT_EQ (deviceCatalogue.size(), startupTable.size());
    auto entry = deviceCatalogue.begin();
    for (size_t i = 0; i < startupTable.size(); ++i, ++entry)
    {
        const auto& row = startupTable[i];
        SCOPED_TRACE ("row " + std::to_string (i + 1) + ", product " + std::to_string (row.productId));
        EXPECT_EQ (entry->productId, row.productId);
        EXPECT_EQ (entry->name, row.name);
        EXPECT_EQ (entry->minimum, row.minimum);
        EXPECT_EQ (entry->latest, (FirmwareVersion { 1, 2, (std::uint8_t) row.productId }));
    }

    // The working table, supportedUsbDevices, is a separate list and must come out in the same
    // order.
    std::vector<std::uint16_t> workingIds;
    for (const auto& row : supportedUsbDevices)
        workingIds.push_back (row.productId);
    EXPECT_EQ (workingIds, startupOrder);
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

    // Ids 77 and 9 have no row in the start-up table, yet are known as devices in update mode.
    // Products 76 and 84 share 77, so the way back from 77 is not unique. The expected names also
    // differ from the catalogue's: 76 gives "Ombril", not "TALMIR Ombril", and 30 has a name here
    // although its catalogue name is empty.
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
    // With one id for both vendors, secondVendorId would not stand for another vendor.
    if (BuildSettings::makerVendorId == BuildSettings::secondVendorId)
        GTEST_SKIP() << "built with one vendor id for both";

    // Product 8 is in the table under the maker's id, so the vendor id alone must make this lookup
    // fail.
    EXPECT_FALSE (isKnownUsbDevice ((std::uint16_t) (maker + 1), 8));
    EXPECT_FALSE (isKnownUsbDevice (BuildSettings::secondVendorId, 61)); // its row is not in the catalogue
}
