/*
 * Drives WirelessUnitLink against a simulated unit on a scripted HID registry and checks both what
 * the link returns and what the unit received. A UnitRig joins the unit, the link and a record of
 * the link's callbacks. A test configures the unit, starts the loader or opens the session where
 * the operation needs it, then sets faults and calls the link. Faults come after that preparation,
 * since earlier they could upset it instead of the step under test. Link and unit share one clock,
 * and the time limits are measured on it.
 */
#include "FixtureFirmwareImages.h"
#include "HexTools.h"

#include <firmware/Crc32.h>
#include <firmware/ImageBlock.h>
#include <firmware/WirelessUnitLink.h>
#include <firmware/catalogue/EmbeddedFirmware.h>
#include <hid/HidDeviceId.h>
#include <support/ScriptedHidRig.h>
#include <support/SimulatedWirelessUnit.h>

#include <gtest/gtest.h>

using hextools::Bytes;
using testsupport::SimulatedWirelessUnit;

namespace
{
/** A unit on a scripted registry, and a link to it whose owner records what the link tells it. */
struct UnitRig
{
    // The callbacks capture this, so a rig must stay where it was built: a copied or moved rig
    // would leave them pointing at the old one. The link is created in the body, once the members
    // its callbacks use have been initialised.
    explicit UnitRig (SimulatedWirelessUnit::Config config = {}) : unit (hid.system(), hid.registry(), std::move (config))
    {
        WirelessUnitLink::Owner owner;
        // A value set outright goes into both lists, an addition into progress alone, so a test
        // can tell the two apart.
        owner.postProgress = [this] (double value) { progress.push_back (currentProgress = value); progressSet.push_back (value); };
        // The running value is capped at 1.0: 0.9 plus 0.2 is recorded as 1.0, which keeps
        // rounding in many small additions from passing the end.
        owner.addProgress = [this] (double delta) { progress.push_back (currentProgress = std::min (1.0, currentProgress + delta)); };
        owner.postMessage = [this] (const juce::String& text) { messages.add (text); };
        owner.restartStepClock = [this] { ++stepClockRestarts; };
        owner.sendsSelectFirst = [this] { return selectFirst; };
        owner.opensWithParameter = [this] { return withParameter; };
        // Looked up at the time of the call, so a test may load or replace the archive after the
        // link exists. Until useArchive has run this gives null.
        owner.firmwareArchive = [this] { return archive.get(); };
        // Pieces of a name, not a whole one. The entries the tests use, app_tx.bin and app_rx.bin,
        // contain the pieces of their kind.
        owner.appImageTx = [] { return juce::StringArray { "app", "_tx" }; };
        owner.appImageRx = [] { return juce::StringArray { "app", "_rx" }; };
        // The link waits on the unit's own clock, so the differences of now() taken around a call
        // include the link's waits.
        link = std::make_unique<WirelessUnitLink> (hid.registry(), owner, &unit.clock());
        link->setTargetId (unit.deviceId());
        link->takeHandle();
    }

    /** 'U' 'S', the two RAM images of the receivers' loader, and 'F' until it runs. */
    bool startLoader()
    {
        // The && chain keeps the order and stops at the first step that fails, so 'F' is not sent
        // after a broken transfer. The temporary streams live until the whole expression ends,
        // which covers the calls reading them. The reply is looked at last because it belongs to
        // 'F'; its third byte must be 1.
        return link->sendLoaderCommand ('U', { 'S' }) && link->sendRamImage (*getEmbeddedReceiverStartStub())
               && link->sendRamImage (*getEmbeddedReceiverRamLoader()) && link->sendLoaderCommand ('F') && link->getLoaderReply()[2] == 1;
    }

    /** An archive of the given entries (stored uncompressed). */
    void useArchive (const std::vector<std::pair<juce::String, Bytes>>& entries)
    {
        // Each entry's bytes are copied into its stream (the true argument), and the builder takes
        // over the streams, so the caller's vectors need not outlive this call.
        juce::ZipFile::Builder builder;
        for (const auto& [name, bytes] : entries)
            builder.addEntry (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), 0, name, juce::Time());
        // The old archive goes first because its stream reads straight from archiveBytes;
        // replacing the bytes before it would leave it reading freed memory. This matters when a
        // test calls useArchive twice on one rig.
        archive.reset();
        archiveBytes = std::make_unique<juce::MemoryOutputStream>();
        builder.writeToStream (*archiveBytes, nullptr);
        // The false leaves the data uncopied, so archiveBytes must live as long as the archive;
        // the true hands the stream to the ZipFile to delete.
        archive = std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (archiveBytes->getData(), archiveBytes->getDataSize(), false), true);
    }

    // Milliseconds as an unsigned number; the tests use only differences, later minus earlier.
    std::uint32_t now() { return unit.clock().nowMs(); }

    // First in the class, so the fixture images are in place before the other members are built
    // and go away after them.
    testsupport::FixtureFirmwareImagesScope images;
    testsupport::ScriptedHidRig hid;
    // Built from hid's system and registry, so it has to be declared after hid.
    SimulatedWirelessUnit unit;
    std::vector<double> progress;
    std::vector<double> progressSet; // the values set outright, without the additions
    double currentProgress = 0.0;
    juce::StringArray messages;
    int stepClockRestarts = 0;
    // Read through the callbacks when the link asks, so a test can change them after construction
    // but before openSession.
    bool selectFirst = false, withParameter = true;
    // Declared before archive so that it is destroyed after it: the archive reads this memory
    // without a copy.
    std::unique_ptr<juce::MemoryOutputStream> archiveBytes;
    std::unique_ptr<juce::ZipFile> archive;
    // Declared last and so destroyed first, while the unit, the registry and the archive that it
    // reaches by reference or callback still exist.
    std::unique_ptr<WirelessUnitLink> link;
};

// Both flashes begin at 0, which lets the page tests use short addresses such as 0x310. Rigs with
// the default configuration are written at 0x08000000 and above instead.
SimulatedWirelessUnit::Config mainFlashAtZero()
{
    SimulatedWirelessUnit::Config config;
    config.mainFlash = { 0x00000000, 0x10000 };
    config.radioFlash = { 0x00000000, 0x10000 };
    return config;
}

// The end is exclusive, and endPage is the page of that end address, not of the last byte: 0x310
// to 0x400 gives pages 3 and 4, while 0x31 bytes from 0x200 end at 0x231 and give 2 and 2. No
// padding is added here.
ImageBlock blockOf (std::uint32_t start, const Bytes& data)
{
    ImageBlock block;
    block.start = start;
    block.end = start + static_cast<std::uint32_t> (data.size());
    block.startPage = start / 256;
    block.endPage = block.end / 256;
    block.data = data;
    return block;
}

// Reads four bytes without a bounds check, so at + 4 must not exceed the size.
std::uint32_t littleEndian (const Bytes& bytes, std::size_t at)
{
    return WirelessTransfer::readLittleEndian32 (bytes.data() + at);
}

// Joins chunks from up to but not including to; to must not exceed the number of chunks.
Bytes concatenated (const std::vector<Bytes>& chunks, std::size_t from, std::size_t to)
{
    Bytes all;
    for (auto i = from; i < to; ++i)
        all.insert (all.end(), chunks[i].begin(), chunks[i].end());
    return all;
}
} // namespace

// A block that does not cover whole pages is widened with 0xFF: one ending at 0x1F0 is written up to
// 0x200, its last 16 bytes 0xFF; one starting inside a page from that page's start.
TEST (WirelessUnitLink, WritesWholePages)
{
    struct Case
    {
        const char* label;
        std::uint32_t start, end;
        // The range expected in flash, its end exclusive like the block's own.
        std::uint32_t writtenFrom, writtenTo;
    };
    for (const auto& c : { Case { "ends at 0x1F0", 0x100, 0x1F0, 0x100, 0x200 }, Case { "starts at 0x310", 0x310, 0x400, 0x300, 0x400 } })
    {
        SCOPED_TRACE (c.label);
        UnitRig rig (mainFlashAtZero());
        ASSERT_TRUE (rig.startLoader());

        const auto data = hextools::randomBytes (c.end - c.start, 11);
        auto block = blockOf (c.start, data);
        ASSERT_TRUE (rig.link->writeRegion (block, false));

        // Taken before verifyRegion, which sends a command of its own that would then be the last
        // one.
        const auto command = rig.unit.loaderCommands().back();
        EXPECT_EQ (command[0], 'P');
        // The command holds its letter in byte 0, the start address in bytes 1 to 4, the length in
        // 5 to 8 and three more bytes after that. For the block from 0x310 to 0x400 the start is
        // 0x300 and the length 0x100.
        EXPECT_EQ (littleEndian (command, 1), c.writtenFrom);
        EXPECT_EQ (littleEndian (command, 5), c.writtenTo - c.writtenFrom);
        EXPECT_EQ (Bytes (command.begin() + 9, command.begin() + 12), (Bytes { 0, 0, 1 }));

        // Padding in front is the distance from the page start: 0x10 bytes for 0x310, none for
        // 0x100. The resize then fills the back: 0x10 bytes for the end at 0x1F0, none for 0x400.
        Bytes expected (c.start - c.writtenFrom, 0xFF);
        expected.insert (expected.end(), data.begin(), data.end());
        expected.resize (c.writtenTo - c.writtenFrom, 0xFF);
        EXPECT_EQ (rig.unit.readMainFlash (c.writtenFrom, c.writtenTo - c.writtenFrom), expected);
        EXPECT_EQ (block.data, expected) << "the block keeps its padding";
        EXPECT_EQ (block.start, c.writtenFrom);
        EXPECT_EQ (block.end, c.writtenTo);

        // writeRegion has widened the block itself, so this check covers the padding as well as
        // the data.
        const auto check = rig.link->verifyRegion (block, false);
        EXPECT_TRUE (check.commandOk);
        EXPECT_TRUE (check.match);
    }
}

// An odd main-processor block is checked with one 0xFF appended; a radio block as it is.
TEST (WirelessUnitLink, VerifiesOddBlocks)
{
    struct Case
    {
        bool radio;
        // The block holds 0x31 bytes; with the byte appended the main processor is asked about
        // 0x32, the radio about 0x31.
        std::uint32_t lengthAsked;
    };
    for (const auto& c : { Case { false, 0x32 }, Case { true, 0x31 } })
    {
        SCOPED_TRACE (c.radio ? "radio" : "main");
        UnitRig rig (mainFlashAtZero());
        ASSERT_TRUE (rig.startLoader());
        const auto data = hextools::randomBytes (0x31, 12);
        // The flash is filled directly, because writeRegion would widen the block to a whole page
        // and its length would no longer be odd.
        if (c.radio)
            rig.unit.loadRadioFlash (0x200, data);
        else
            rig.unit.loadMainFlash (0x200, data);

        const auto block = blockOf (0x200, data);
        const auto check = rig.link->verifyRegion (block, c.radio);
        EXPECT_TRUE (check.commandOk);
        EXPECT_TRUE (check.match);
        // The two processors are checked by different commands with the same layout: 'V' for the
        // main one, 'A' for the radio, each followed by start and length.
        const auto command = rig.unit.loaderCommands().back();
        EXPECT_EQ (command[0], c.radio ? 'A' : 'V');
        EXPECT_EQ (littleEndian (command, 1), 0x200u);
        EXPECT_EQ (littleEndian (command, 5), c.lengthAsked);
        EXPECT_EQ (block.data.size(), 0x31u) << "the appended byte is not kept";

        auto faults = SimulatedWirelessUnit::Faults {};
        // Both faults are set in both cases, though each case checks just one processor. A wrong
        // checksum has to show as a mismatch while the command itself still counts as carried out,
        // so a caller can tell bad flash from a failed exchange.
        faults.wrongMainCrc = faults.wrongRadioCrc = true;
        rig.unit.setFaults (faults);
        const auto wrong = rig.link->verifyRegion (block, c.radio);
        EXPECT_TRUE (wrong.commandOk);
        EXPECT_FALSE (wrong.match);
    }
}

// A large region goes out credit by credit: no chunk past the credit the loader granted, each with
// its own little-endian length, and the flash holds the region afterwards.
TEST (WirelessUnitLink, SendsWithinTheCredit)
{
    UnitRig rig;
    ASSERT_TRUE (rig.startLoader());
    // Starting the loader has already sent the RAM images as data chunks, so the region's own
    // chunks begin at this index.
    const auto before = rig.unit.loaderDataChunks().size();

    const auto data = hextools::randomBytes (40 * 1024, 13);
    // 40 KiB from 0x08004000 ends at 0x0800E000. Both ends lie on page boundaries, so nothing is
    // padded and the bytes sent can be compared with data directly.
    auto block = blockOf (0x08004000, data);
    ASSERT_TRUE (rig.link->writeRegion (block, false));

    EXPECT_EQ (rig.unit.creditViolations(), 0);
    EXPECT_EQ (rig.unit.readMainFlash (0x08004000, data.size()), data);

    const auto chunks = rig.unit.loaderDataChunks();
    Bytes sent;
    for (auto i = before; i < chunks.size(); ++i)
    {
        // Low byte first: 0x2E, 0x04 reads as 0x042E, which is 1070, the most that fits in a chunk
        // of 1072 bytes after the two of the length.
        const auto length = static_cast<std::size_t> (chunks[i][0] | chunks[i][1] << 8);
        ASSERT_LE (length, 1070u);
        ASSERT_GT (length, 0u);
        // Only the counted bytes are joined; the zeros filling up a short chunk must not enter the
        // comparison with the region.
        sent.insert (sent.end(), chunks[i].begin() + 2, chunks[i].begin() + 2 + static_cast<std::ptrdiff_t> (length));
        EXPECT_TRUE (std::all_of (chunks[i].begin() + 2 + static_cast<std::ptrdiff_t> (length), chunks[i].end(), [] (auto b) { return b == 0; }))
            << "chunk " << i << " is zero-padded";
    }
    EXPECT_EQ (sent, data);
}

// Flow control for another region is passed over: alone it grants nothing (the write fails when the
// wait ends, nothing sent); ahead of the right region's report it changes nothing.
TEST (WirelessUnitLink, IgnoresFlowControlOfOtherRegions)
{
    struct Case
    {
        const char* label;
        // At most one of the three is set in a case, and each is copied to the unit's fault of the
        // matching kind.
        bool otherOnly, otherFirst, none;
        bool written;
    };
    for (const auto& c : { Case { "another region only", true, false, false, false }, Case { "another region first", false, true, false, true },
                           Case { "no flow control", false, false, true, false } })
    {
        SCOPED_TRACE (c.label);
        UnitRig rig;
        ASSERT_TRUE (rig.startLoader());
        // Set after the loader has started, so that its RAM images go through undisturbed and the
        // write alone meets the changed flow control.
        SimulatedWirelessUnit::Faults faults;
        faults.creditForOtherRegion = c.otherOnly;
        faults.creditForOtherRegionFirst = c.otherFirst;
        faults.noCredit = c.none;
        rig.unit.setFaults (faults);
        const auto before = rig.unit.loaderDataChunks().size();

        const auto data = hextools::randomBytes (32 * 1024, 14);
        auto block = blockOf (0x08008000, data);
        const auto start = rig.now();
        EXPECT_EQ (rig.link->writeRegion (block, false), c.written);
        EXPECT_EQ (rig.unit.creditViolations(), 0);
        if (! c.written)
        {
            EXPECT_EQ (rig.unit.loaderDataChunks().size(), before) << "nothing without a credit";
            // The write must last the full credit wait, and not much longer: giving up early would
            // fail the first bound, waiting a second time the other.
            EXPECT_GE (rig.now() - start, WirelessTransfer::loaderCreditWaitMs);
            EXPECT_LT (rig.now() - start, WirelessTransfer::loaderCreditWaitMs + 100);
        }
        else
        {
            EXPECT_EQ (rig.unit.readMainFlash (0x08008000, data.size()), data);
        }
    }
}

// The RAM frames of the two loader images are those Python builds: length, data, XOR, in chunks of
// 1072 bytes with the last zero-padded; and the loader runs afterwards.
TEST (WirelessUnitLink, SendsRamFramesAsPythonBuildsThem)
{
    UnitRig rig;
    hextools::ScratchFolder folder;
    // Takes over the stream, reads it to its end and writes the bytes to a file, so Python and the
    // later comparisons work from the same image.
    const auto save = [&] (std::unique_ptr<juce::InputStream> image, const char* name)
    {
        juce::MemoryBlock bytes;
        image->readIntoMemoryBlock (bytes);
        const auto file = folder.file (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };
    const auto stub = save (getEmbeddedReceiverStartStub(), "stub.bin");
    const auto loader = save (getEmbeddedReceiverRamLoader(), "loader.bin");
    // The sizes fix the number of chunks expected below. With two length bytes and one parity byte
    // the stub's frame is 79 bytes, one chunk; the loader's is 9875 bytes, nine full chunks of
    // 1072 and a tenth holding 227.
    ASSERT_EQ (stub.getSize(), 76);
    ASSERT_EQ (loader.getSize(), 9872);
    const auto frames = folder.file ("frames.bin");
    // The expected frames are worked out apart from the C++ code. The negative remainder gives the
    // zeros missing to the next multiple of 1072: 993 for the 79-byte frame, none for an exact
    // multiple. Each frame is padded by itself, so the loader's length begins a new chunk.
    hextools::python ("import sys\n"
                      "out = open(sys.argv[1], 'wb')\n"
                      "for name in sys.argv[2:]:\n"
                      "    data = open(name, 'rb').read()\n"
                      "    parity = 0\n"
                      "    for b in data: parity ^= b\n"
                      "    frame = len(data).to_bytes(2, 'little') + data + bytes([parity])\n"
                      "    out.write(frame + bytes(-len(frame) % 1072))\n",
                      { frames.getFullPathName(), stub.getFullPathName(), loader.getFullPathName() });

    ASSERT_TRUE (rig.startLoader());
    const auto chunks = rig.unit.loaderDataChunks();
    ASSERT_EQ (chunks.size(), 1u + 10u);
    EXPECT_EQ (concatenated (chunks, 0, chunks.size()), hextools::readBytes (frames));
    // The unit must also have recovered the two images, in the order sent and without length,
    // parity or padding.
    ASSERT_EQ (rig.unit.ramImages().size(), 2u);
    EXPECT_EQ (rig.unit.ramImages()[0], hextools::readBytes (stub));
    EXPECT_EQ (rig.unit.ramImages()[1], hextools::readBytes (loader));
}

// 'Y', 'R' and 'Z' succeed once written and read nothing: a report waiting before is still there.
TEST (WirelessUnitLink, CommandsWithoutRepliesReadNothing)
{
    for (const std::uint8_t command : { std::uint8_t { 'Y' }, std::uint8_t { 'R' }, std::uint8_t { 'Z' } })
    {
        SCOPED_TRACE (std::string (1, static_cast<char> (command)));
        UnitRig rig;
        rig.unit.onCommand (command, [] (const Bytes&) { return std::nullopt; }); // the unit stays
        // Shaped like a good answer, the command's letter and 'A', so a link that did read a reply
        // would accept it and use it up. The 0x55 marks it; it is the fourth byte here and the
        // third when read back, without the leading 1.
        rig.unit.device().pushInputReport ({ 1, command, 'A', 0x55 });
        rig.unit.clock().sleepMs (0); // until the registry has taken it

        EXPECT_TRUE (rig.link->sendCommand (command, 2000));
        std::array<std::uint8_t, 16> waiting {};
        ASSERT_TRUE (rig.hid.registry().readInputReport (rig.unit.deviceId(), waiting.data(), 16, 1000));
        EXPECT_EQ (waiting[2], 0x55) << "the report was left unread";

        // One write is made to fail. With no reply to judge by, the write is what decides the
        // result of these commands.
        rig.unit.device().failWrites (1);
        EXPECT_FALSE (rig.link->sendCommand (command, 2000));
    }
}

// The session names the unit's kind, sends 'S' first when asked, 'O' with or without its parameter,
// and takes the resume offset from the reply.
TEST (WirelessUnitLink, OpensTheSession)
{
    struct Case
    {
        int unitKind;
        bool selectFirst, withParameter;
        const char* message;
        std::vector<Bytes> commands;
    };
    // Kind 1 is announced as TX, 0 as RX and 2 as Device. The second byte of 'O' carries
    // withParameter as 1 or 0, and 'S' goes ahead of it only when selectFirst is set.
    const Case cases[] {
        { 1, false, true, "TX", { { 'O', 1 } } },
        { 0, true, true, "RX", { { 'S', 0 }, { 'O', 1 } } },
        { 2, false, false, "Device", { { 'O', 0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        SimulatedWirelessUnit::Config config;
        config.resumeOffset = 0x00012345;
        UnitRig rig (config);
        rig.link->setUnitKind (c.unitKind);
        rig.selectFirst = c.selectFirst;
        rig.withParameter = c.withParameter;

        ASSERT_TRUE (rig.link->openSession());
        EXPECT_EQ (rig.messages, juce::StringArray { c.message });
        EXPECT_EQ (rig.link->getResumeOffset(), 0x00012345u);
        std::vector<Bytes> commands;
        // Only the letter and its parameter are compared; the rest of the payload is left out.
        for (const auto& payload : rig.unit.controlCommands())
            commands.push_back ({ payload[0], payload[1] });
        EXPECT_EQ (commands, c.commands);
    }

    // An 'O' answered with 'N' instead of 'A' must fail the opening.
    UnitRig refused;
    refused.unit.onCommand ('O', [] (const Bytes&) { return Bytes { 'O', 'N' }; });
    EXPECT_FALSE (refused.link->openSession());
}

// A restart: the unit is marked removed, the claim dropped, progress busy, the step clock restarted
// after the settling wait; the unit comes back under the same id.
TEST (WirelessUnitLink, RebootsTheUnit)
{
    UnitRig rig;
    const auto id = rig.unit.deviceId();
    const auto start = rig.now();
    ASSERT_TRUE (rig.link->rebootDevice());

    EXPECT_EQ (rig.unit.timesLeft(), 1);
    EXPECT_FALSE (rig.link->holdsHandle());
    // Exactly one report of progress, the value -1.0 that stands for busy, and no additions before
    // or after it.
    EXPECT_EQ (rig.progress, std::vector<double> { -1.0 });
    EXPECT_EQ (rig.stepClockRestarts, 1);
    EXPECT_GE (rig.now() - start, 1000u);
    EXPECT_EQ (rig.unit.controlCommands().back()[0], 'R');

    // rebootDevice returns only after the unit is present again, so the checks need no further
    // wait. The target id is unchanged, though the claim has to be taken anew.
    ASSERT_TRUE (rig.unit.isPlugged()) << "back after its restart";
    EXPECT_TRUE (rig.hid.registry().getDeviceInfo (id).has_value());
    EXPECT_EQ (rig.link->getTargetId(), id);
}

// 'Z': a Penrik 2 unit (30 or 31) comes back as 45 or 46 with its serial number, and the link follows
// it; other units keep their id; an absent unit is not switched.
TEST (WirelessUnitLink, SwitchesToTheUpdatedFirmware)
{
    struct Case
    {
        std::uint16_t product, returnsAs;
        // Whether a new id is expected in the outcome; the link's target is checked in each case.
        bool newId;
    };
    for (const auto& c : { Case { 30, 45, true }, Case { 31, 46, true }, Case { 41, 41, false } })
    {
        SCOPED_TRACE (c.product);
        SimulatedWirelessUnit::Config config;
        config.productId = c.product;
        // The same serial goes to the unit, the call and the expected id. An id is made from
        // vendor, product and serial, so a different one here would name another device.
        config.serialNumber = "SW9";
        UnitRig rig (config);
        const auto start = rig.now();

        const auto outcome = rig.link->switchToUpdatedFirmware ("SW9");
        ASSERT_TRUE (outcome.ok);
        const auto expectedId = makeHidDeviceId (BuildSettings::makerVendorId, c.returnsAs, "SW9");
        // An unchanged product reports no new id, so a caller must not read newDeviceId without
        // testing it: 41 returns as 41 and leaves it empty.
        EXPECT_EQ (outcome.newDeviceId.has_value(), c.newId);
        if (c.newId)
        {
            EXPECT_EQ (*outcome.newDeviceId, expectedId);
        }
        EXPECT_EQ (rig.link->getTargetId(), expectedId);
        EXPECT_FALSE (rig.link->holdsHandle());
        EXPECT_GE (rig.now() - start, 5000u);
        EXPECT_EQ (rig.stepClockRestarts, 1);

        const auto info = rig.hid.registry().getDeviceInfo (expectedId);
        ASSERT_TRUE (info.has_value()) << "the unit came back";
        EXPECT_EQ (info->productId, c.returnsAs);
    }

    UnitRig gone;
    gone.unit.leave();
    EXPECT_FALSE (gone.link->switchToUpdatedFirmware ("WU1").ok);
    // The one departure is the leave() above; a second would mean that the absent unit had been
    // sent through a switch.
    EXPECT_EQ (gone.unit.timesLeft(), 1);
}

// 'a', then 'b'; a 'b' that is refused goes once more after 500 ms and decides.
TEST (WirelessUnitLink, RestartsAPass)
{
    struct Case
    {
        const char* label;
        int bRefusals;
        bool result;
        std::string letters;
    };
    for (const auto& c : { Case { "b at once", 0, true, "ab" }, Case { "b the second time", 1, true, "abb" },
                           Case { "b refused twice", 2, false, "abb" } })
    {
        SCOPED_TRACE (c.label);
        UnitRig rig;
        // Shared because the handler is a non-mutable lambda and could not count down an int of
        // its own; the pointer also keeps the count alive for as long as the handler.
        auto refusals = std::make_shared<int> (c.bRefusals);
        // Compares first, then counts down. With one refusal the first 'b' sees 1 and is refused,
        // the second sees 0 and is accepted.
        rig.unit.onCommand ('b', [refusals] (const Bytes&) { return (*refusals)-- > 0 ? Bytes { 'b', 'N' } : Bytes { 'b', 'A' }; });
        const auto start = rig.now();
        EXPECT_EQ (rig.link->restartPass(), c.result);
        std::string letters;
        for (const auto& payload : rig.unit.controlCommands())
            letters += static_cast<char> (payload[0]);
        EXPECT_EQ (letters, c.letters);
        // One pause at most: two refusals take 500 ms, not 1000, because nothing is waited for
        // after the second.
        EXPECT_EQ (rig.now() - start, c.bRefusals > 0 ? 500u : 0u);
    }
}

// Blocks built from an image whose runs begin inside pages and share pages, written in order: the
// flash then holds the image, 0xFF elsewhere, and every block verifies.
TEST (WirelessUnitLink, WrittenBlocksLeaveTheImageInFlash)
{
    hextools::ScratchFolder folder;
    // The runs cover 0x10 to 0x70, 0xA0 to 0x2A0 and 0x810 to 0x830 above 0x08000000. The first
    // two meet in the page at 0x08000000, where the padding of one block could wipe out bytes of
    // the other.
    const auto a = folder.write ("a.bin", hextools::randomBytes (0x60, 15));
    const auto b = folder.write ("b.bin", hextools::randomBytes (0x200, 16));
    const auto c = folder.write ("c.bin", hextools::randomBytes (0x20, 17));
    const auto hex = folder.file ("image.hex");
    hextools::srecCat ({ a.getFullPathName(), "-binary", "-offset", "0x08000010", b.getFullPathName(), "-binary", "-offset", "0x080000A0",
                         c.getFullPathName(), "-binary", "-offset", "0x08000810", "-o", hex.getFullPathName(), "-intel" });

    juce::FileInputStream stream (hex);
    auto blocks = buildImageBlocks (stream);
    ASSERT_TRUE (blocks.has_value());
    ASSERT_EQ (blocks->size(), 3u);

    UnitRig rig;
    ASSERT_TRUE (rig.startLoader());
    // Not const, because writeRegion widens the block it is given; the check that follows then
    // covers the widened range.
    for (auto& block : *blocks)
    {
        ASSERT_TRUE (rig.link->writeRegion (block, false));
        ASSERT_TRUE (rig.link->verifyRegion (block, false).match);
    }
    // Compares 0x1000 bytes, gaps included, so a neighbour's bytes lost to padding would show. The
    // last address passed to the hex reader is inclusive, hence 0x08000FFF.
    EXPECT_EQ (rig.unit.readMainFlash (0x08000000, 0x1000), hextools::intelhexBinArray (hex, 0x08000000, 0x08000FFF, 0xFF));

    // Built again from the file, since the blocks above now carry their padding. These checks also
    // run after the last write, so they catch a later block spoiling an earlier one.
    juce::FileInputStream again (hex);
    const auto fresh = buildImageBlocks (again);
    ASSERT_TRUE (fresh.has_value());
    for (const auto& block : *fresh)
        EXPECT_TRUE (rig.link->verifyRegion (block, false).match);
}

// The application image from the offset the unit asks for: whole pages, then a last piece as one more
// page with zeros after it; progress ends at 1 and the unit's store equals the entry.
TEST (WirelessUnitLink, UploadsTheApplicationImage)
{
    struct Case
    {
        const char* label;
        std::size_t size;
        std::uint32_t resumeOffset;
        std::vector<std::uint32_t> offsets;
    };
    // The first image has 4608 bytes and resumes at 1536, leaving pages 1536 and 3072. The second
    // has 4096 bytes: two full pages, then 1024 bytes at 3072 followed by 512 zeros.
    for (const auto& c : { Case { "three pages from the second", 3 * 1536, 1536, { 1536, 3072 } },
                           Case { "two pages and a piece", 2 * 1536 + 1024, 0, { 0, 1536, 3072 } } })
    {
        SCOPED_TRACE (c.label);
        SimulatedWirelessUnit::Config config;
        config.resumeOffset = c.resumeOffset;
        UnitRig rig (config);
        rig.link->setUnitKind (WirelessUnitLink::transmitterUnit);
        const auto image = hextools::randomBytes (c.size, 18);
        // The receiver's image stands first in the archive, so taking the first entry instead of
        // the one for the unit's kind would fail the comparison.
        rig.useArchive ({ { "app_rx.bin", hextools::randomBytes (100, 19) }, { "app_tx.bin", image } });
        ASSERT_TRUE (rig.link->openSession());

        ASSERT_TRUE (rig.link->uploadApplicationImage());
        std::vector<std::uint32_t> offsets;
        for (const auto& page : rig.unit.applicationPages())
            offsets.push_back (page.offset);
        EXPECT_EQ (offsets, c.offsets);
        EXPECT_EQ (rig.progress.back(), 1.0);
        EXPECT_EQ (rig.currentProgress, 1.0);

        auto stored = rig.unit.applicationImage();
        ASSERT_GE (stored.size(), c.size);
        // The bytes before the resume offset are not sent in this upload, so the comparison starts
        // at the offset.
        EXPECT_TRUE (std::equal (image.begin() + c.resumeOffset, image.end(), stored.begin() + c.resumeOffset));
        EXPECT_TRUE (std::all_of (stored.begin() + static_cast<std::ptrdiff_t> (c.size), stored.end(), [] (auto v) { return v == 0; }));
    }
}

// Every way an upload goes wrong ends it with failure, within the page answer's limit on the clock.
TEST (WirelessUnitLink, FailedUploadsEndInTime)
{
    struct Case
    {
        const char* label;
        std::uint32_t resumeOffset;
        std::vector<Bytes> answers;
        std::optional<std::size_t> leaveAfterPages;
        bool silent;
        bool result;
        std::size_t pagesTaken;
    };
    // Forty acceptances that each ask for offset 0 again. The upload has to give up by itself, as
    // the answers alone never lead it to the end of the image.
    const std::vector<Bytes> sameOffsetForEver (40, Bytes { 'A', 0, 0, 0, 0, 0 });
    // The image has 3072 bytes, so an offset of 5000 fails before a page goes out. Of the two
    // early endings, 'D' counts as success though no page was stored, and 'F' as failure.
    const Case cases[] {
        { "resume offset beyond the image", 5000, {}, {}, false, false, 0 },
        { "ended with F", 0, { { 'S', 'F' } }, {}, false, false, 0 },
        { "ended with D", 0, { { 'S', 'D' } }, {}, false, true, 0 },
        { "refused page", 0, { { 'X', 0 } }, {}, false, false, 0 },
        { "unit leaves", 0, {}, 1, false, false, 1 },
        { "no answer", 0, {}, {}, true, false, 0 },
        { "asks for the same page for ever", 0, sameOffsetForEver, {}, false, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        SimulatedWirelessUnit::Config config;
        config.resumeOffset = c.resumeOffset;
        UnitRig rig (config);
        rig.link->setUnitKind (WirelessUnitLink::receiverUnit);
        rig.useArchive ({ { "app_rx.bin", hextools::randomBytes (2 * 1536, 20) } });
        ASSERT_TRUE (rig.link->openSession());
        for (const auto& answer : c.answers)
            rig.unit.scriptPageAnswer (answer);
        // Faults and silence are set once the session is open, because openSession needs its reply
        // from the unit.
        SimulatedWirelessUnit::Faults faults;
        faults.leaveAfterPages = c.leaveAfterPages;
        rig.unit.setFaults (faults);
        if (c.silent)
            rig.unit.device().setSilent (true);

        const auto start = rig.now();
        EXPECT_EQ (rig.link->uploadApplicationImage(), c.result);
        EXPECT_LE (rig.now() - start, WirelessTransfer::pageAnswerWaitMs + 10);
        EXPECT_EQ (rig.unit.applicationPages().size(), c.pagesTaken);
        // Success sets the value 1.0 once and a failure sets none. Additions made for pages
        // already sent are not looked at here.
        EXPECT_EQ (rig.progressSet, c.result ? std::vector<double> { 1.0 } : std::vector<double> {});
    }

    UnitRig noImage;
    // No entry contains the pieces of an image's name, so there is nothing to upload. The second
    // call swaps the archive on the same rig.
    noImage.useArchive ({ { "other.bin", Bytes (10) } });
    EXPECT_FALSE (noImage.link->uploadApplicationImage());
    noImage.useArchive ({ { "app_tx.bin", Bytes() } });
    EXPECT_FALSE (noImage.link->uploadApplicationImage()) << "an empty image is no image";
}

// The loader's own waits run out on the clock: a completion after 5000 ms, flow control after 15,000 ms
// (also while the unit is gone), a page answer after 4000 ms.
TEST (WirelessUnitLink, LoaderWaitsEndAtTheirLimits)
{
    struct Case
    {
        const char* label;
        // Calls one of the link's waits and returns whether it succeeded, so that a single loop
        // can time waits with different signatures.
        std::function<bool (WirelessUnitLink&)> wait;
        std::uint32_t limit;
        bool unitGone;
    };
    const Case cases[] {
        { "completion", [] (WirelessUnitLink& link) { return link.awaitLoaderAck ('P', 0x08000000); }, WirelessTransfer::loaderAckWaitMs, false },
        { "credit", [] (WirelessUnitLink& link) { return link.awaitLoaderCredit (0, 0x08000000).has_value(); }, WirelessTransfer::loaderCreditWaitMs, false },
        { "credit of a unit that is gone", [] (WirelessUnitLink& link) { return link.awaitLoaderCredit (0, 0x08000000).has_value(); },
          WirelessTransfer::loaderCreditWaitMs, true },
        { "page answer", [] (WirelessUnitLink& link)
          {
              // The page's content does not matter, as no answer comes; status and done are
              // required by the call but not checked.
              std::array<std::uint8_t, 1536> page {};
              std::uint8_t status = 0;
              bool done = false;
              return link.sendPage (page.data(), status, done);
          },
          WirelessTransfer::pageAnswerWaitMs, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        UnitRig rig;
        // The loader is not started: the waits are called directly, and a silent unit gives them
        // nothing to end on.
        rig.unit.device().setSilent (true);
        if (c.unitGone)
            rig.unit.leave();
        const auto start = rig.now();
        EXPECT_FALSE (c.wait (*rig.link));
        // Holds for the absent unit too: the credit wait runs its full length instead of ending
        // when the unit is gone.
        EXPECT_GE (rig.now() - start, c.limit);
        EXPECT_LT (rig.now() - start, c.limit + 10);
    }
}

// A unit that leaves while it is being written, or refuses the region, fails the write; a call of
// more than 65,535 bytes of loader data sends nothing.
TEST (WirelessUnitLink, FailedWrites)
{
    UnitRig leaving;
    ASSERT_TRUE (leaving.startLoader());
    SimulatedWirelessUnit::Faults faults;
    // Far less than the 32,768 bytes of the region, so the unit disappears in the middle of the
    // transfer.
    faults.leaveAfterDataBytes = 5000;
    leaving.unit.setFaults (faults);
    auto block = blockOf (0x08000000, hextools::randomBytes (32 * 1024, 21));
    const auto start = leaving.now();
    EXPECT_FALSE (leaving.link->writeRegion (block, false));
    EXPECT_LE (leaving.now() - start, WirelessTransfer::loaderCreditWaitMs + 10);

    UnitRig refusing;
    ASSERT_TRUE (refusing.startLoader());
    // One whole page ending at 0x08000000, just below the addresses the other tests write. It
    // needs no widening, so the refusal concerns the address alone.
    auto outside = blockOf (0x07FFFF00, Bytes (256, 1));
    const auto chunks = refusing.unit.loaderDataChunks().size();
    EXPECT_FALSE (refusing.link->writeRegion (outside, false));
    EXPECT_EQ (refusing.unit.loaderDataChunks().size(), chunks);

    // One byte more than a two-byte length can express. The count of chunks must stay the same,
    // which shows that no part was sent ahead of the refusal.
    const Bytes tooMuch (65536, 0);
    EXPECT_FALSE (refusing.link->sendLoaderData (tooMuch.data(), tooMuch.size(), false));
    EXPECT_EQ (refusing.unit.loaderDataChunks().size(), chunks);
}
