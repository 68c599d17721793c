/*
 * Checks which input sources each connected product offers, under which names and colours, and
 * which picture file stands for each product. The source tests plug scripted devices into a rig
 * and ask for the list through its registry, with a small catalogue installed for the test's
 * duration where the firmware version matters. The picture tests need no devices: they compare the
 * file name for each 16-bit product id with a fixture of product groups, then load a sample of
 * pictures.
 */
#include <app/shell/InputSources.h>
#include <app/shell/ProductPictures.h>
#include <firmware/catalogue/DeviceCatalogue.h>

#include <support/CatalogueScope.h>
#include <support/ScriptedHidRig.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using testsupport::ScriptedHidRig;

namespace
{
using testsupport::CatalogueScope;

// Only product 8 names a version; the others have none, so no update is due for them.
const std::list<SupportedDevice> catalogue {
    { 8, { 1, 2, 4 }, "", std::nullopt }, // newer than the scripted devices' 1.2.3: needs an update
    { 30, {}, "", std::nullopt },         { 35, {}, "", std::nullopt }, { 48, {}, "", std::nullopt },
    { 56, {}, "", std::nullopt },         { 61, {}, "", std::nullopt }, { 85, {}, "", std::nullopt },
    { 97, {}, "", std::nullopt },         { 110, {}, "", std::nullopt },
};
} // namespace

TEST (InputSources, EachProductOffersItsSourcesUnderTheirNames)
{
    const CatalogueScope scope (catalogue);

    struct Case
    {
        const char* label;
        std::uint16_t productId;
        // Expected in list order. The type is a bit mask of input channels: 96 is 32 + 64 and 384
        // is 128 + 256, two channels each.
        std::vector<std::pair<std::int32_t, std::uint32_t>> sources; // kind, type
        std::vector<juce::String> names;
    };
    const Case cases[] = {
        { "receiver 97", 97, { { 20, 1 }, { 21, 2 } }, { "Penrik TX1", "Penrik TX2" } },
        { "console 85", 85, { { 1, 1 }, { 1, 2 }, { 1, 4 }, { 1, 96 }, { 1, 384 } }, { "Microphone", "Headset", "Wireless", "HDMI", "USB 2" } },
        { "console 56", 56, {}, {} },
        { "transmitter 30 alone", 30, {}, {} },
        { "transmitter 61", 61, { { 19, 1 } }, { "Penrik II TX1" } },
        { "transmitter 110", 110, { { 18, 1 } }, { "Penrik II TX1" } },
        { "two-input device", 35, { { 22, 1 }, { 22, 2 } }, { "Ubrix 1", "Ubrix 2" } },
        { "mixer 48", 48, { { 0, 1 } }, { "DECKQUELT Ch1" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new rig for each case, so devices of earlier cases do not show up in the list.
        ScriptedHidRig rig;
        // The 61 transmitter is the second vendor's product.
        const auto device = rig.plug (c.productId, 65, "R1", c.productId == 61 ? BuildSettings::secondVendorId : BuildSettings::makerVendorId);

        const auto sources = InputSources::listAvailableSources (rig.registry(), true);
        // Stops the test on a mismatch, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ (sources.size(), c.sources.size());
        for (std::size_t i = 0; i < sources.size(); ++i)
        {
            EXPECT_EQ (sources[i].uid.deviceId, device.id);
            EXPECT_EQ (sources[i].uid.kind, c.sources[i].first);
            EXPECT_EQ (sources[i].inputChannelBitmap, c.sources[i].second);
            EXPECT_EQ (InputSources::getSourceDisplayName (rig.registry(), sources[i], c.productId), c.names[i]);
        }
    }
}

TEST (InputSources, NamesAndColoursOfSingleSources)
{
    ScriptedHidRig rig;
    // The mixer's name counts channels from one: mask 6 has bits 1 and 2 set, which gives "Ch2/3".
    EXPECT_EQ (InputSources::getSourceDisplayName (rig.registry(), { { 1, 0 }, 6 }, 48), "DECKQUELT Ch2/3");
    EXPECT_EQ (InputSources::getSourceDisplayName (rig.registry(), { { 1, 0 }, 3 }, 48), "DECKQUELT Ch1/2");
    EXPECT_EQ (InputSources::getSourceDisplayName (rig.registry(), { { 1, 1 }, 24 }, 85), "Sounds");
    EXPECT_EQ (InputSources::getSourceDisplayName (rig.registry(), { { 1, 1 }, 3 }, 85), "");
    EXPECT_EQ (InputSources::getSourceDisplayName (rig.registry(), { { 1, 23 }, 1 }, 28), "") << "unknown device";
    EXPECT_EQ (InputSources::getWirelessProductName (2, 125), "Nolvar CAMERA TX2");
    EXPECT_EQ (InputSources::getWirelessProductName (1, 68), "Betrin TX1");

    // Colours are ARGB with full alpha. Mask 3 combines two sources and mask 0 holds none, so both
    // give 0, fully transparent.
    const std::map<std::uint32_t, juce::uint32> colours {
        { 1, 0xffff00b8 }, { 2, 0xff00ef18 }, { 4, 0xff00d1ff }, { 24, 0xff9eff00 }, { 96, 0xffff7a00 }, { 384, 0xfffaff00 }, { 3, 0 }, { 0, 0 },
    };
    for (const auto& [mask, argb] : colours)
        EXPECT_EQ (InputSources::getChannelMaskColour (mask).getARGB(), argb) << mask;
}

TEST (InputSources, DevicesNeedingAnUpdateOnlyWhenAskedFor)
{
    const CatalogueScope scope (catalogue);
    ScriptedHidRig rig;
    const auto outdated = rig.plug (8, 65, "W1");
    const auto current = rig.plug (35, 65, "U1");

    const auto without = InputSources::listAvailableSources (rig.registry(), false);
    // Both entries come from product 35, which has two inputs; the outdated product 8 is left out.
    ASSERT_EQ (without.size(), 2u);
    EXPECT_EQ (without[0].uid.deviceId, current.id);

    const auto with = InputSources::listAvailableSources (rig.registry(), true);
    EXPECT_EQ (with.size(), 3u);
    // Searches the list, so the test does not depend on where the outdated device appears.
    EXPECT_TRUE (std::any_of (with.begin(), with.end(), [&] (const ChannelUID& s) { return s.uid.deviceId == outdated.id; }));
}

TEST (ProductPictures, EveryListedProductHasItsGroupsPictureAndTheRestTheGenericOne)
{
    std::ifstream in (MIXORA_APP_FIXTURES "/product_pictures.txt");
    ASSERT_TRUE (in.good());

    std::map<int, std::pair<juce::String, int>> groupOf; // product -> format, group index
    // Rises only for lines with content, so comments and blank lines in the fixture do not shift
    // the numbering.
    int group = 0;
    for (std::string line; std::getline (in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words (line);
        std::string format;
        words >> format;
        // The first word is the file format, the rest are product ids; reading ends with the line.
        for (int id; words >> id;)
            groupOf[id] = { juce::String (format), group };
        ++group;
    }
    ASSERT_EQ (group, 32);

    std::map<int, juce::String> pictureOfGroup;
    std::set<juce::String> pictures;
    // An int counter, because a 16-bit one would wrap from 0xFFFF to 0 and never end the loop.
    for (int id = 0; id <= 0xFFFF; ++id)
    {
        const auto name = ProductPictures::pictureFileName (static_cast<std::uint16_t> (id));
        const auto row = groupOf.find (id);
        if (row == groupOf.end())
        {
            ASSERT_EQ (name, "ProductGeneric.svg") << id;
            continue;
        }
        EXPECT_TRUE (name.endsWith ("." + row->second.first)) << id << " " << name;
        // The first product of a group fixes its picture. Later ones find that entry and must
        // match it, since emplace leaves an existing entry alone.
        auto [known, added] = pictureOfGroup.emplace (row->second.second, name);
        EXPECT_EQ (known->second, name) << "one picture per group, product " << id;
        if (added)
        {
            // Reached once per group: a failed insert means another group already uses this
            // picture.
            EXPECT_TRUE (pictures.insert (name).second) << "a picture of its own per group: " << name;
        }
    }
    EXPECT_EQ (pictures.size(), 32u);
}

TEST (ProductPictures, PicturesDecodeAndRolesChooseTheirStandIns)
{
    for (std::uint16_t id : { 8, 21, 30, 48, 85, 99, 129, 7, 5000 })
        EXPECT_NE (ProductPictures::getProductImage (id), nullptr) << id;
    for (std::uint32_t mask : { 1u, 2u, 4u, 24u, 96u })
        EXPECT_NE (ProductPictures::getSourceTypePicture (mask, 0), nullptr) << mask;
    EXPECT_EQ (ProductPictures::getSourceTypePicture (3, 0), nullptr);
    // Mask 384 is tried with several product ids, and even 9999 has to yield a picture.
    for (std::uint16_t usb2 : { 21, 74, 9999 })
        EXPECT_NE (ProductPictures::getSourceTypePicture (384, usb2), nullptr) << usb2;

    EXPECT_EQ (ProductPictures::getProductImageForRole (85, 3, false, 0), nullptr) << "the console shows its source type";
    EXPECT_NE (ProductPictures::getProductImageForRole (85, 1, false, 0), nullptr);
    EXPECT_NE (ProductPictures::getProductImageForRole (31, 1, true, 0), nullptr);
}
