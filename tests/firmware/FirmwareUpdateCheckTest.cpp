/*
 * Plugs scripted USB devices into a registry and checks whether isFirmwareUpdateAvailable asks for
 * an update. The verdict draws on the product id, the release number set against the catalogue
 * entry, and the unit's own replies to commands. The table test compares the commands written as
 * well as the verdict, so a rule applied too early or too late shows up even where the verdict
 * comes out right.
 */
#include <firmware/catalogue/DeviceCatalogue.h>
#include <firmware/catalogue/FirmwareUpdateCheck.h>
#include <sync/SupportedUsbDevice.h>

#include <support/CatalogueScope.h>
#include <support/ScriptedHidRig.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using testsupport::Bytes;
using testsupport::ScriptedHidRig;

namespace
{
using testsupport::CatalogueScope;

// A unit's reply to one command: status is 'A' where the answer counts and 'N' where the command
// is refused, and byte2 is the value that comes with it.
struct Answer
{
    std::uint8_t command, status, byte2;
};
} // namespace

TEST (FirmwareUpdateCheck, DecidesInTheOrderOfTheRules)
{
    const std::list<SupportedDevice> catalogue {
        { 8, { 1, 2, 3 }, "Wendro", std::nullopt },   // update mode 9
        { 41, { 1, 2, 3 }, "", std::nullopt },
        { 45, { 1, 2, 4 }, "", std::nullopt },
        { 105, { 9, 9, 9 }, "", std::nullopt },
        { 30, { 0, 0, 0 }, "", std::nullopt },
        { 99, { 1, 2, 3 }, "", std::nullopt },
        { 61, { 1, 2, 3 }, "", std::nullopt },        // the second vendor's
    };
    const CatalogueScope scope (catalogue);

    struct Case
    {
        const char* label;
        std::uint16_t productId;
        // One hex digit for each part: 0x0123 is 1.2.3 and 0x0029 is 0.2.9.
        std::uint16_t version;        // as the USB release number
        std::vector<Answer> answers;  // what the unit replies to each command
        bool expected;
        std::string commands;         // the commands written, in order
    };
    // Product 41 at 1.2.3 equals its entry, so the unit is asked. '6' answered with A and 3
    // settles it as true; N with the same 3 does not count, and 'w' is asked next.
    const Case cases[] = {
        { "update mode", 9, 0x0123, {}, true, "" },
        { "105 below 0.3.0", 105, 0x0029, {}, false, "" },
        { "105 at 0.3.0 compared", 105, 0x0030, {}, true, "" },
        { "one patch older than the catalogue", 45, 0x0123, {}, true, "" },
        { "equal goes on to the questions", 41, 0x0123, { { '6', 'A', 0 }, { 'w', 'A', 1 }, { 'v', 'A', 0 } }, false, "6wv" },
        { "30 always", 30, 0x0123, {}, true, "" },
        { "61 answers 8 with A, 0", 61, 0x0123, { { '8', 'A', 0 } }, true, "8" },
        { "99 answers 8 with A, 0", 99, 0x0123, { { '8', 'A', 0 } }, true, "8" },
        { "99 answers 8 busy, 6 pending", 99, 0x0123, { { '8', 'A', 1 }, { '6', 'A', 2 } }, true, "86" },
        { "41 answers 6 with A, non-zero", 41, 0x0123, { { '6', 'A', 3 } }, true, "6" },
        { "6 refused, w ready", 41, 0x0123, { { '6', 'N', 3 }, { 'w', 'A', 0 } }, false, "6w" },
        { "up-to-date wired microphone", 8, 0x0123, {}, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new rig for each case, so the written reports read below belong to this case alone.
        ScriptedHidRig rig;
        testsupport::ScriptedHidDevice::Description d;
        d.vendorId = c.productId == 61 ? BuildSettings::secondVendorId : BuildSettings::makerVendorId;
        d.productId = c.productId;
        d.serialNumber = "U1";
        d.versionNumber = c.version;
        const auto unit = rig.plug (d);
        // The reply is tied to the request's first two bytes, the report number and the command.
        for (const auto& a : c.answers)
            unit.device->answer ({ 1, a.command }, { { { 1, a.command, a.status, a.byte2 } } });

        EXPECT_EQ (isFirmwareUpdateAvailable (unit.id, rig.registry()), c.expected);

        std::string commands;
        for (const auto& report : unit.device->getWrittenBytes())
        {
            EXPECT_EQ (report.size(), 65u);
            EXPECT_EQ (report[0], 1) << "report 1";
            commands += static_cast<char> (report[1]);
        }
        EXPECT_EQ (commands, c.commands);
    }
}

TEST (FirmwareUpdateCheck, AnAbsentDeviceNeedsNothing)
{
    ScriptedHidRig rig;
    EXPECT_FALSE (isFirmwareUpdateAvailable (12345, rig.registry()));
}

TEST (FirmwareUpdateCheck, CatalogueLookupAndVersionOrder)
{
    // Two entries for one product: the lookup must stop at 1.0.0 and not go on to the newer 2.0.0.
    const CatalogueScope scope ({ { 41, { 1, 0, 0 }, "", std::nullopt }, { 41, { 2, 0, 0 }, "second", std::nullopt } });
    const auto entry = findCatalogueEntry (41);
    ASSERT_TRUE (entry.has_value());
    EXPECT_EQ (entry->latest, (FirmwareVersion { 1, 0, 0 })) << "the first entry";
    EXPECT_FALSE (findCatalogueEntry (42).has_value());

    EXPECT_TRUE ((FirmwareVersion { 1, 2, 3 }).isAtLeast ({ 1, 2, 3 }));
    // The first part that differs decides: 2 beats 1 whatever follows, and below, 2 against 3
    // loses although the last part is 9 against 0.
    EXPECT_TRUE ((FirmwareVersion { 2, 0, 0 }).isAtLeast ({ 1, 255, 255 }));
    EXPECT_FALSE ((FirmwareVersion { 0, 2, 9 }).isAtLeast ({ 0, 3, 0 }));
}
