/*
 * Compares the firmware images built into the program with a text table of expected versions,
 * formats and sizes. readRows turns that table into a map keyed by product id, and the first test
 * asks for both images of the ids from 0 to 300, expecting nothing where the map has no row. The
 * getters are free functions that read a shared image table, so tests on fixture images hold a
 * FixtureFirmwareImagesScope while they run. The last test installs the program's own table
 * instead and leaves an empty one behind.
 */
#include "FixtureFirmwareImages.h"

#include <support/ToolResult.h>

#include <ProgramFirmwareImages.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
struct Image
{
    juce::String format;   // "raw" or "zip"
    juce::int64 size = 0;
};

// alternateImage is filled only when alternate names a format; with "same" or "none" its size
// stays 0 and must not be compared.
struct Row
{
    FirmwareVersion version;
    Image image;
    juce::String alternate;   // "same", "none" or a format
    Image alternateImage;
};

// fixtures/built-in-rows.txt: "<product ids> <version> <format> <size> <alternate: same | none | format size>".
std::map<int, Row> readRows()
{
    std::map<int, Row> rows;
    const auto text = juce::File (MIXORA_FIRMWARE_FIXTURES).getChildFile ("built-in-rows.txt").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        // Text after a '#' is dropped, so a remark may follow a row; a line left without fields is
        // skipped.
        auto fields = juce::StringArray::fromTokens (line.upToFirstOccurrenceOf ("#", false, false), " ", "");
        fields.removeEmptyStrings();
        if (fields.isEmpty())
            continue;

        // The ids run up to the first field with a dot, so a row must have a dotted version to end
        // the loop. "7 8 1.2.3 raw 100 same" gives ids 7 and 8, version 1.2.3 from field 2, the
        // image from fields 3 and 4, and "same" from field 5.
        int i = 0;
        juce::Array<int> ids;
        while (! fields[i].containsChar ('.'))
            ids.add (fields[i++].getIntValue());

        Row row;
        row.version = FirmwareVersion::fromString (fields[i++]);
        row.image = { fields[i], fields[i + 1].getLargeIntValue() };
        i += 2;
        row.alternate = fields[i];
        if (row.alternate != "same" && row.alternate != "none")
            row.alternateImage = { fields[i], fields[i + 1].getLargeIntValue() };

        // Ids on one line share its row; a later line naming the same id replaces the earlier one.
        for (auto id : ids)
            rows[id] = row;
    }

    return rows;
}

// Reads from the current position to the end, so a second call on the same stream gives an empty
// block.
juce::MemoryBlock readAll (juce::InputStream& stream)
{
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock (block);
    return block;
}

bool startsAsZip (const juce::MemoryBlock& block)
{
    // The size is tested first, so memcmp does not read past a block shorter than the signature.
    return block.getSize() >= 4 && std::memcmp (block.getData(), "PK\x03\x04", 4) == 0;
}
} // namespace

TEST (EmbeddedFirmware, EveryProductGetsTheImageOfItsRow)
{
    // Declared before the streams, so it is destroyed after them.
    testsupport::FixtureFirmwareImagesScope images;
    const auto rows = readRows();
    // Counts ids, not lines. It also catches an unreadable fixture, which loads as empty text and
    // would leave no rows.
    ASSERT_EQ (rows.size(), 46u);

    // Ids without a row are asked for too, so an image assigned to a wrong id is noticed.
    for (int productId = 0; productId <= 300; ++productId)
    {
        SCOPED_TRACE (productId);
        const auto id = static_cast<std::uint16_t> (productId);
        auto image = getEmbeddedFirmwareImage (id, false);
        auto alternate = getEmbeddedFirmwareImage (id, true);
        const auto row = rows.find (productId);

        if (row == rows.end())
        {
            EXPECT_EQ (image, nullptr);
            EXPECT_EQ (alternate, nullptr);
            EXPECT_EQ (getEmbeddedFirmwareVersion (id), FirmwareVersion {});
            continue;
        }

        EXPECT_EQ (getEmbeddedFirmwareVersion (id), row->second.version);
        ASSERT_NE (image, nullptr);
        const auto bytes = readAll (*image);
        EXPECT_EQ (static_cast<juce::int64> (bytes.getSize()), row->second.image.size);
        EXPECT_EQ (startsAsZip (bytes), row->second.image.format == "zip");

        if (row->second.alternate == "none")
        {
            EXPECT_EQ (alternate, nullptr);
            continue;
        }

        ASSERT_NE (alternate, nullptr);
        const auto alternateBytes = readAll (*alternate);
        if (row->second.alternate == "same")
            EXPECT_EQ (alternateBytes, bytes);
        else
        {
            EXPECT_EQ (static_cast<juce::int64> (alternateBytes.getSize()), row->second.alternateImage.size);
            EXPECT_NE (alternateBytes, bytes);   // product 26's two images are equally long but differ
        }
    }
}

TEST (EmbeddedFirmware, TheUpdatersOwnImagesHaveTheirSizes)
{
    testsupport::FixtureFirmwareImagesScope images;

    const struct
    {
        const char* label;
        std::unique_ptr<juce::InputStream> (*open)();
        juce::int64 size;
    } cases[] = {
        { "second image of 26 and 27", &getEmbeddedQuarnSecondImage, 36592 },
        { "Penrik 2 bridge archive", &getEmbeddedPenrik2BridgeArchive, 2507125 },
        { "receivers' RAM loader", &getEmbeddedReceiverRamLoader, 9872 },
        { "receivers' start stub", &getEmbeddedReceiverStartStub, 76 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto stream = c.open();
        ASSERT_NE (stream, nullptr);
        // The announced length and the number of bytes actually read are checked separately.
        EXPECT_EQ (stream->getTotalLength(), c.size);
        EXPECT_EQ (static_cast<juce::int64> (readAll (*stream).getSize()), c.size);
    }
}

TEST (EmbeddedFirmware, EachStreamIsFreshAndReadsTheBlockInPlace)
{
    testsupport::FixtureFirmwareImagesScope images;

    auto first = getEmbeddedFirmwareImage (8, false);
    ASSERT_NE (first, nullptr);
    // Reading 16 bytes moves the first stream on; were the second one the same stream, it would
    // start at 16 instead of 0.
    char head[16] {};
    ASSERT_EQ (first->read (head, sizeof (head)), 16);

    auto second = getEmbeddedFirmwareImage (8, false);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getPosition(), 0);
    char again[16] {};
    ASSERT_EQ (second->read (again, sizeof (again)), 16);
    EXPECT_EQ (std::memcmp (head, again, sizeof (head)), 0);

    // Both read the one built-in block: no copy was made for either stream.
    auto* memory1 = dynamic_cast<juce::MemoryInputStream*> (first.get());
    auto* memory2 = dynamic_cast<juce::MemoryInputStream*> (second.get());
    ASSERT_TRUE (memory1 != nullptr && memory2 != nullptr);
    // getData gives the start of the source block whatever the read position, so equal pointers
    // mean one block.
    EXPECT_EQ (memory1->getData(), memory2->getData());
}

TEST (EmbeddedFirmware, TheZipArchivesPassPythonsZipCheck)
{
    testsupport::FixtureFirmwareImagesScope images;
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    juce::StringArray files;
    for (const std::uint16_t productId : { 41, 68, 86, 95, 105, 129, 110, 99, 61, 30 })
    {
        auto stream = getEmbeddedFirmwareImage (productId, false);
        ASSERT_NE (stream, nullptr);
        const auto file = folder.getFile().getChildFile (juce::String (productId) + ".zip");
        // The temporary block lives until the whole expression ends, so its pointer holds during
        // the write; the total length does not depend on how much was read.
        ASSERT_TRUE (file.replaceWithData (readAll (*stream).getData(), static_cast<size_t> (stream->getTotalLength())));
        files.add (file.getFullPathName());
    }
    auto bridge = getEmbeddedPenrik2BridgeArchive();
    ASSERT_NE (bridge, nullptr);
    const auto bridgeFile = folder.getFile().getChildFile ("bridge.zip");
    ASSERT_TRUE (bridgeFile.replaceWithData (readAll (*bridge).getData(), static_cast<size_t> (bridge->getTotalLength())));
    files.add (bridgeFile.getFullPathName());

    // With -c the first argument is "-c" itself, so the paths start at index 1. testzip reads the
    // entries and names the first bad one; a file that is no ZIP raises an error, which also gives
    // a non-zero exit code.
    juce::StringArray arguments { "/usr/bin/python3", "-c",
                                  "import sys, zipfile\n"
                                  "bad = [p for p in sys.argv[1:] if zipfile.ZipFile(p).testzip() is not None]\n"
                                  "print(bad)\n"
                                  "sys.exit(1 if bad else 0)\n" };
    arguments.addArray (files);
    const auto result = testsupport::runTool (arguments);
    EXPECT_EQ (result.exitCode, 0) << result.output;

    // A folder with files in it needs a recursive delete, which the TemporaryFile does not do.
    folder.getFile().deleteRecursively();
}

TEST (EmbeddedFirmware, TheProgramsOwnBuildCarriesNone)
{
    useEmbeddedFirmwareImages ({ ProgramFirmwareImages::namedResourceList, ProgramFirmwareImages::originalFilenames,
                                 ProgramFirmwareImages::namedResourceListSize, &ProgramFirmwareImages::getNamedResource });

    for (int productId = 0; productId <= 300; ++productId)
    {
        SCOPED_TRACE (productId);
        EXPECT_EQ (getEmbeddedFirmwareImage (static_cast<std::uint16_t> (productId), false), nullptr);
        EXPECT_EQ (getEmbeddedFirmwareImage (static_cast<std::uint16_t> (productId), true), nullptr);
        EXPECT_EQ (getEmbeddedFirmwareVersion (static_cast<std::uint16_t> (productId)), FirmwareVersion {});
    }
    EXPECT_EQ (getEmbeddedQuarnSecondImage(), nullptr);
    EXPECT_EQ (getEmbeddedPenrik2BridgeArchive(), nullptr);
    EXPECT_EQ (getEmbeddedReceiverRamLoader(), nullptr);
    EXPECT_EQ (getEmbeddedReceiverStartStub(), nullptr);

    // The table outlives this test, so the program's own one is taken out again.
    useEmbeddedFirmwareImages ({});
}
