/*
 * Guards two built-in tables, of USB devices and of export presets, against accidental edits, and
 * checks that device lookups use vendor and product id together. The row counts are exact, so
 * adding or dropping a row means updating them here.
 */
#include <sync/ExportPreset.h>
#include <sync/SupportedUsbDevice.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

TEST (SupportedUsbDevice, BuiltInTableBeforeStartUpHoldsEveryRow)
{
    EXPECT_EQ (builtInUsbDevices.size(), 49u);
    EXPECT_EQ (builtInUsbDevices.front().name, "Wendro");
    EXPECT_EQ (builtInUsbDevices.back().name, "Skarvo TX");
    EXPECT_EQ (builtInUsbDevices.back().vendorId, BuildSettings::secondVendorId);
}

TEST (ExportPreset, PlatformTable)
{
    // Stops the test on a wrong count, since index 6 below would otherwise read past the end.
    ASSERT_EQ (exportPresets.size(), 7u);
    EXPECT_EQ (exportPresets[0].name, "Spotify");
    EXPECT_EQ (exportPresets[6].name, "Libsyn");

    for (const auto& p : exportPresets)
    {
        SCOPED_TRACE (p.name);
        // The extension decides which field applies: a .wav preset has a bit depth and no bitrate,
        // an .mp3 preset the reverse, with 0 for the unused one.
        if (p.extension == ".wav")
        {
            EXPECT_EQ (p.mp3Bitrate, 0);
            EXPECT_EQ (p.bitDepth, 24);
        }
        else
        {
            EXPECT_EQ (p.extension, ".mp3");
            EXPECT_EQ (p.bitDepth, 0);
            EXPECT_GT (p.mp3Bitrate, 0);
        }
        EXPECT_LT (p.loudnessTarget, 0);
    }
}

TEST (SupportedUsbDevice, SharedProductIdIsToldApartByVendor)
{
    // With equal vendor ids, both lookups of product 61 would be the same query and could not give
    // two answers.
    if (BuildSettings::makerVendorId == BuildSettings::secondVendorId)
        GTEST_SKIP() << "built with one vendor id for both";

    // the full table is in force until start-up rebuilds it
    EXPECT_EQ (getUsbDeviceName (BuildSettings::secondVendorId, 61), "Skarvo TX");
    EXPECT_FALSE (isUsbDeviceInUpdateMode (BuildSettings::secondVendorId, 61));
    EXPECT_EQ (getUsbDeviceName (BuildSettings::makerVendorId, 61), "Yaskel Digital");
    EXPECT_TRUE (isUsbDeviceInUpdateMode (BuildSettings::makerVendorId, 61));
}
