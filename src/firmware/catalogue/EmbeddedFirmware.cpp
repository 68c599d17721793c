/*
 * Serves firmware images from one binary-data set chosen at start-up. A fixed table turns a
 * product id into a file name, and a search of the set's original file names turns that into a
 * memory block, which the returned stream reads. Choosing a set also parses its version list into
 * a map keyed by image file name. The set and the map are shared without a lock, so the choice has
 * to be made before other threads look anything up.
 */
#include "EmbeddedFirmware.h"

#include <sync/ValidatedText.h>

#include <algorithm>
#include <map>
#include <vector>

namespace
{
struct ImageRow
{
    std::vector<std::uint16_t> productIds;
    const char* image;
    const char* alternate;   // the alternate image's file; image itself for "same"; null for none
};

const std::vector<ImageRow>& imageRows()
{
    // Built on the first call and not changed afterwards, so the row pointers that findRow hands
    // out stay valid while the program runs.
    static const std::vector<ImageRow> rows {
        { { 35 }, "ubrix.bin", "ubrix.bin" },
        { { 21, 22 }, "lornic-mini.bin", "lornic-mini.bin" },
        { { 8, 9 }, "wendro.bin", "wendro-alternate.bin" },
        { { 28, 29 }, "sobrin.bin", "sobrin.bin" },
        { { 26, 27 }, "quarn.bin", "quarn-alternate.bin" },
        { { 41, 42 }, "penrik2_5.zip", nullptr },
        { { 68, 70 }, "betrin.zip", nullptr },
        { { 86, 88 }, "kestal.zip", nullptr },
        { { 90, 91 }, "kestal-charge-case.bin", nullptr },
        { { 122, 123 }, "penrik-charge-case.bin", nullptr },
        { { 95, 97 }, "penrik3.zip", nullptr },
        { { 105, 106, 125 }, "nolvar.zip", nullptr },
        { { 129 }, "nolvar-camkit.zip", nullptr },
        { { 110, 112 }, "fennor2.zip", nullptr },
        { { 99 }, "quibrel.zip", nullptr },
        { { 61 }, "skarvo.zip", nullptr },
        { { 30, 31, 45, 46 }, "penrik2.zip", nullptr },
        { { 51, 52 }, "pettar.bin", "pettar.bin" },
        { { 53, 54 }, "lornic-plus.bin", "lornic-plus.bin" },
        { { 58, 59 }, "nimsel.bin", "nimsel.bin" },
        { { 62, 63 }, "hadrel.bin", "hadrel.bin" },
        { { 74, 75 }, "zelbin-usb.bin", "zelbin-usb.bin" },
        { { 76, 77, 84 }, "ombril.bin", "ombril.bin" },
    };
    return rows;
}

const char* const versionsFileName = "versions.txt";

struct InstalledImages
{
    EmbeddedFirmwareImageSet set;
    std::map<juce::String, FirmwareVersion> versions;   // by image file name
};

InstalledImages& installed()
{
    static InstalledImages images;
    return images;
}

struct Block
{
    const char* data = nullptr;
    int size = 0;
};

// A set with a missing table, a file name that is not in the set and a resource without data all
// give the same empty block, which callers detect by its null data.
Block findBlock (const EmbeddedFirmwareImageSet& set, const juce::String& fileName)
{
    if (set.resourceNames == nullptr || set.originalFilenames == nullptr || set.getNamedResource == nullptr)
        return {};

    for (int i = 0; i < set.numResources; ++i)
    {
        if (fileName != set.originalFilenames[i])
            continue;

        Block block;
        // The match is by original file name, but the data are fetched by the resource name at the
        // same index; the call fills in the size.
        block.data = set.getNamedResource (set.resourceNames[i], block.size);
        return block.data != nullptr ? block : Block {};
    }

    return {};
}

std::unique_ptr<juce::InputStream> openImage (const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;

    const auto block = findBlock (installed().set, fileName);
    if (block.data == nullptr)
        return nullptr;

    return std::make_unique<juce::MemoryInputStream> (block.data, static_cast<size_t> (block.size), false);
}

// The first row that lists the product, as the table is read top down.
const ImageRow* findRow (std::uint16_t productId)
{
    for (const auto& row : imageRows())
        if (std::find (row.productIds.begin(), row.productIds.end(), productId) != row.productIds.end())
            return &row;
    return nullptr;
}
} // namespace

void useEmbeddedFirmwareImages (const EmbeddedFirmwareImageSet& images)
{
    auto& target = installed();
    target.set = images;
    // Versions of an earlier set go even when the new set has no version file, so that none of
    // them is reported for the new images.
    target.versions.clear();

    const auto block = findBlock (images, versionsFileName);
    if (block.data == nullptr)
        return;

    // "<file name> <version>" per line; lines of any other form are skipped.
    const auto text = validUtf8Text (block.data, static_cast<std::size_t> (block.size)).value_or (juce::String());
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        // Only the first space divides the line: "wendro.bin 1.4.2" gives the name wendro.bin and
        // the version 1.4.2, so a file name with a space in it cannot be listed. A line without a
        // space has an empty version and is skipped.
        const auto name = line.upToFirstOccurrenceOf (" ", false, false).trim();
        const auto version = line.fromFirstOccurrenceOf (" ", false, false).trim();
        if (name.isNotEmpty() && version.isNotEmpty())
            target.versions[name] = FirmwareVersion::fromString (version);
    }
}

std::unique_ptr<juce::InputStream> getEmbeddedFirmwareImage (std::uint16_t productId, bool alternate)
{
    const auto* row = findRow (productId);
    if (row == nullptr)
        return nullptr;

    return openImage (alternate ? row->alternate : row->image);
}

FirmwareVersion getEmbeddedFirmwareVersion (std::uint16_t productId)
{
    const auto* row = findRow (productId);
    // A version counts only while its image is in the set, so a version file that lists an absent
    // image cannot make the program prefer an image it cannot open.
    if (row == nullptr || findBlock (installed().set, row->image).data == nullptr)
        return {};

    const auto& versions = installed().versions;
    const auto found = versions.find (row->image);
    return found != versions.end() ? found->second : FirmwareVersion {};
}

std::unique_ptr<juce::InputStream> getEmbeddedQuarnSecondImage()
{
    return openImage ("quarn-second.bin");
}

std::unique_ptr<juce::InputStream> getEmbeddedPenrik2BridgeArchive()
{
    return openImage ("penrik2-bridge.zip");
}

std::unique_ptr<juce::InputStream> getEmbeddedReceiverRamLoader()
{
    return openImage ("receiver-ram-loader.bin");
}

std::unique_ptr<juce::InputStream> getEmbeddedReceiverStartStub()
{
    return openImage ("receiver-start-stub.bin");
}
