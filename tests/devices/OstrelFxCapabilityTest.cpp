/*
 * Checks four queries that tell from a device's product and firmware whether it is capable, which
 * generation it has and how its fields are accessed. Every table row is plugged into a scripted
 * system as a device of its own, a registry is built over them, and each row is then asked for by
 * id. The answers are independent of one another, so each has its own column.
 */
#include <devices/usb/OstrelFxCapability.h>
#include <hid/HidDevices.h>
#include <support/ScriptedHidSystem.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

TEST (OstrelFxCapability, ProductAndFirmwareChooseTheProcessing)
{
    struct Case
    {
        // The version 0x0213 is major 2, minor 1, patch 3, so versions compare correctly as plain
        // numbers.
        std::uint16_t vendorId, productId, version; // version: major byte, minor and patch nibbles
        bool capable;
        int generation;
        bool indexed, compact;
    };
    const auto maker = BuildSettings::makerVendorId;
    // Rows for the same product sit on either side of a firmware boundary: product 21 becomes
    // capable at 0x0119 and changes generation at 0x0213. Product 28 at 0x0104 is the one row both
    // indexed and compact. Products 56 and 85 have generation 2 without being capable, so the
    // generation alone does not imply capability.
    const Case cases[] {
        { maker, 21, 0x0118, false, 1, false, true },
        { maker, 21, 0x0119, true, 1, false, true },
        { maker, 21, 0x0212, true, 1, false, true },
        { maker, 21, 0x0213, true, 2, true, false },
        { maker, 26, 0x0203, false, 1, false, true },
        { maker, 26, 0x0204, true, 1, false, true },
        { maker, 28, 0x0103, true, 1, false, true },
        { maker, 28, 0x0104, true, 2, true, true },
        { maker, 28, 0x0105, true, 2, true, false },
        { maker, 35, 0x0100, true, 1, false, true },
        { maker, 51, 0x0001, true, 2, true, false },
        { maker, 53, 0x0100, true, 2, true, false },
        { maker, 58, 0x0100, true, 2, true, false },
        { maker, 60, 0x0100, true, 2, true, false },
        { maker, 62, 0x0100, true, 2, true, false },
        { maker, 74, 0x0100, true, 2, true, false },
        { maker, 76, 0x0100, true, 2, true, false },
        { maker, 84, 0x0100, true, 2, true, false },
        { maker, 56, 0x0100, false, 2, false, false },
        { maker, 85, 0x0100, false, 2, false, false },
        { maker, 52, 0x0100, false, 0, false, false },
        { maker, 3, 0x0100, false, 0, false, false },
        { BuildSettings::secondVendorId, 61, 0x0100, false, 0, false, false },
    };

    testsupport::ScriptedHidSystem system;
    std::vector<int> ids;
    for (const auto& c : cases)
    {
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = c.vendorId;
        d.productId = c.productId;
        d.versionNumber = c.version;
        // The row number serves as serial. The id is made from vendor, product and serial but not
        // the version, so rows that differ only in firmware would otherwise share one id.
        d.serialNumber = juce::String (ids.size());
        system.plug (d);
        ids.push_back (makeHidDeviceId (d.vendorId, d.productId, d.serialNumber));
    }
    HidDevices registry (system);

    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (juce::String::formatted ("product %d firmware %x", c.productId, c.version).toStdString());
        // An unknown device gives false and 0 throughout, exactly what the rows for products 52
        // and 3 expect, so those could pass without their device being present.
        ASSERT_TRUE (registry.getDeviceInfo (ids[i]).has_value());
        EXPECT_EQ (isOstrelFxCapable (registry, ids[i]), c.capable);
        EXPECT_EQ (ostrelFxGeneration (registry, ids[i]), c.generation);
        EXPECT_EQ (usesIndexedOstrelFxAccess (registry, ids[i]), c.indexed);
        EXPECT_EQ (usesCompactOstrelFxFields (registry, ids[i]), c.compact);
    }

    // No device was plugged under this id; each query must still answer, with false or 0.
    const int absent = 12345;
    EXPECT_FALSE (isOstrelFxCapable (registry, absent));
    EXPECT_EQ (ostrelFxGeneration (registry, absent), 0);
    EXPECT_FALSE (usesIndexedOstrelFxAccess (registry, absent));
    EXPECT_FALSE (usesCompactOstrelFxFields (registry, absent));
}
