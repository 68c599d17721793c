// The wireless kit updaters (the Penrik 2 / 2.5 updater, the four alike kit models and the Quibrel
// updater), stepped by the tests on the simulated unit's clock against a simulated unit that keeps its
// flash and application image. Archives are the test builds' built-in ones (made with Python's
// zipfile from srec_cat's Intel HEX of seeded images, by the names of
// fixtures/wireless-image-names.txt), fetched ones served by a local update service, or archives a
// test makes itself. What the unit ends up holding is compared with the archive as Python's zipfile
// and intelhex read it.

#include "FixtureFirmwareImages.h"
#include "HexTools.h"

#include <firmware/BetrinFirmwareUpdater.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <firmware/JastelIIFirmwareUpdater.h>
#include <firmware/KestalFirmwareUpdater.h>
#include <firmware/Penrik2FirmwareUpdater.h>
#include <firmware/Penrik3FirmwareUpdater.h>
#include <firmware/QuibrelFirmwareUpdater.h>
#include <firmware/WirelessImageNames.h>
#include <hid/HidDeviceId.h>

#include <support/FirmwareServiceScope.h>
#include <support/MessageLoop.h>
#include <support/ScriptedFirmwareImages.h>
#include <support/ScriptedHidRig.h>
#include <support/SimulatedWirelessUnit.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace
{
using hextools::Bytes;
using testsupport::SimulatedWirelessUnit;
using State = FirmwareUpdater::State;
using Step = WirelessFirmwareUpdater::Step;

constexpr std::uint32_t mainBase = 0x08000000, mainSpan = 0x2300;   // the fixture images' runs
constexpr std::uint32_t radioBase = 0x1000, radioSpan = 0x700;

/** The name table the fixture archives were built from, key by key. */
std::map<std::string, std::vector<std::string>> fixtureImageNames()
{
    std::map<std::string, std::vector<std::string>> names;
    std::ifstream in (MIXORA_FIRMWARE_FIXTURES "/wireless-image-names.txt");
    for (std::string line; std::getline (in, line);)
    {
        line = line.substr (0, line.find ('#'));
        std::istringstream fields (line);
        std::string key, part;
        if (! (fields >> key))
            continue;
        auto& parts = names[key];
        while (fields >> part)
            parts.push_back (part);
    }
    return names;
}

juce::StringArray fixtureNames (const std::string& key)
{
    const auto names = fixtureImageNames();
    juce::StringArray parts;
    if (names.count (key) == 0)
        return parts;
    for (const auto& part : names.at (key))
        parts.add (part);
    return parts;
}

Bytes bytesOf (juce::InputStream& stream) { return testsupport::ScriptedFirmwareImages::bytesOf (stream); }

/** What Python's zipfile (and for a HEX entry intelhex, over [start, start + length) padded with
    0xFF) reads from the first entry of archive whose name holds every part. */
Bytes archiveEntry (const Bytes& archive, const juce::StringArray& parts, std::uint32_t start = 0, std::uint32_t length = 0)
{
    hextools::ScratchFolder folder;
    const auto zip = folder.write ("archive.zip", archive);
    const auto out = folder.file ("entry.bin");
    juce::StringArray arguments { zip.getFullPathName(), out.getFullPathName(), juce::String (start), juce::String (length) };
    arguments.addArray (parts);
    hextools::python ("import sys, io, zipfile, intelhex\n"
                      "z = zipfile.ZipFile(sys.argv[1])\n"
                      "name = next(n for n in z.namelist() if all(p in n for p in sys.argv[5:]))\n"
                      "data = z.read(name)\n"
                      "start, length = int(sys.argv[3]), int(sys.argv[4])\n"
                      "if length:\n"
                      "    h = intelhex.IntelHex(io.StringIO(data.decode()))\n"
                      "    data = h.tobinarray(start=start, size=length, pad=0xFF).tobytes()\n"
                      "open(sys.argv[2], 'wb').write(data)\n",
                      arguments);
    return hextools::readBytes (out);
}

Bytes builtInArchive (std::uint16_t productId)
{
    const auto stream = getEmbeddedFirmwareImage (productId, false);
    return stream != nullptr ? bytesOf (*stream) : Bytes {};
}

Bytes bridgeArchive()
{
    const auto stream = getEmbeddedPenrik2BridgeArchive();
    return stream != nullptr ? bytesOf (*stream) : Bytes {};
}

/** The application store holds image, then nothing but zeros. */
bool holdsApplication (const Bytes& store, const Bytes& image)
{
    if (image.empty() || store.size() < image.size() || ! std::equal (image.begin(), image.end(), store.begin()))
        return false;
    return std::all_of (store.begin() + static_cast<std::ptrdiff_t> (image.size()), store.end(), [] (auto b) { return b == 0; });
}

Bytes zipOf (const std::vector<std::pair<juce::String, Bytes>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data.data(), data.size(), true), 0, name, juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

/** The letters of the report-1 commands the unit received, in order. */
std::string lettersOf (const std::vector<Bytes>& commands)
{
    std::string letters;
    for (const auto& c : commands)
        if (! c.empty())
            letters += static_cast<char> (c[0]);
    return letters;
}

int countOf (const std::string& letters, char letter) { return static_cast<int> (std::count (letters.begin(), letters.end(), letter)); }

using MakeUpdater = std::function<std::unique_ptr<WirelessFirmwareUpdater> (HidDevices&, juce::TimeSliceThread&, FirmwareDataOTA*,
                                                                            platform::clock::Clock*)>;

template <typename Model>
MakeUpdater makerOf()
{
    return [] (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* source, platform::clock::Clock* clock) {
        return std::make_unique<Model> (registry, worker, source, clock);
    };
}

MakeUpdater quibrelMaker (bool secondVendor)
{
    return [secondVendor] (HidDevices& registry, juce::TimeSliceThread& worker, FirmwareDataOTA* source, platform::clock::Clock* clock) {
        return std::make_unique<QuibrelFirmwareUpdater> (registry, worker, source, secondVendor, clock);
    };
}

/** A scripted registry, a simulated unit, a worker that never runs (the tests call useTimeSlice on
    the message thread themselves, moving the unit's clock by each wait) and an offline firmware
    source; the updater wired as the generic updater wires it. */
class WirelessUpdate : public testing::Test
{
public:   // the cases of a table reach the fixture through a reference
    ~WirelessUpdate() override
    {
        updater.reset();
        source.reset();
        units.clear();
    }

    SimulatedWirelessUnit& plug (SimulatedWirelessUnit::Config config)
    {
        units.push_back (std::make_unique<SimulatedWirelessUnit> (hid.system(), hid.registry(), std::move (config)));
        return *units.back();
    }

    SimulatedWirelessUnit& unit() { return *units.front(); }

    /** Ends a case of a table: the updater goes, and the units leave the system and the registry (a
        unit of the next case may have the same id). */
    void clearCase()
    {
        afterSlice = nullptr;
        updater.reset();
        if (scripted != nullptr)
        {
            scripted.reset();
            useEmbeddedFirmwareImages (testsupport::fixtureFirmwareImages());
        }
        for (auto& u : units)
            u->leave();
        hid.registry().rescan();
        units.clear();
        outcomes.clear();
        progressLog.clear();
        messages.clear();
        stepsSeen.clear();
        paused = false;
    }

    static SimulatedWirelessUnit::Config unitConfig (std::uint16_t productId, bool ramLoader, std::uint16_t version = 0x0123)
    {
        SimulatedWirelessUnit::Config config;
        config.productId = productId;
        config.needsRamLoader = ramLoader;
        config.versionNumber = version;
        if (productId == 61)
            config.vendorId = BuildSettings::secondVendorId;
        return config;
    }

    WirelessFirmwareUpdater& make (const MakeUpdater& maker, bool online = false, const juce::String& manifest = {})
    {
        source = std::make_unique<FirmwareDataOTA> (online, manifest, "", "", false, false, &unit().clock(), false);
        updater = maker (hid.registry(), worker, source.get(), &unit().clock());
        auto& u = *updater;
        u.finished.connect ([this] (State s) {
            outcomes.push_back (s);
            deviceIdAtFinish = updater->deviceId.get();
            progressAtFinish = updater->progress.get();
        });
        u.progress.changed.connect ([this] (double p) { progressLog.push_back (p); });
        u.message.changed.connect ([this] (const juce::String& m) { messages.push_back (m); });
        u.firmwareReady.connect ([this] {
            ++ready;
            if (startsWhenReady)
                updater->start();
        });
        notNeeded = source->downloadNotNeeded.connect ([this] { updater->selectFirmware (updater->deviceId.get()); });
        downloaded = source->downloadFinished.connect ([this] { updater->selectFirmware (selectOnDownload.value_or (updater->deviceId.get())); });
        return u;
    }

    /** Sets the unit's id as the window does: the firmware is looked for, chosen and the update starts. */
    void begin (int id) { updater->deviceId.set (id); }
    void begin() { begin (unit().deviceId()); }

    /** One call of the worker, then posted work runs and the unit's clock moves by the wait. */
    void slice()
    {
        const int wait = updater->useTimeSlice();
        stepsSeen.insert (updater->getStep());
        testsupport::runMessageLoopFor (1);
        if (afterSlice)
            afterSlice();
        unit().clock().sleepMs (wait);
    }

    bool runUntil (const std::function<bool()>& condition, int maxSlices = 600)
    {
        for (int i = 0; i < maxSlices; ++i)
        {
            if (condition())
                return true;
            slice();
        }
        return condition();
    }

    bool run (int maxSlices = 600) { return runUntil ([this] { return ! outcomes.empty(); }, maxSlices); }

    /** Steps the firmware source's download job to its end and lets its signals arrive. */
    bool fetch()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (source->getJobState() != 0)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            source->useTimeSlice();
            testsupport::runMessageLoopFor (2);
        }
        return testsupport::runMessageLoopUntil ([this] { return ready > 0; });
    }

    testsupport::FixtureFirmwareImagesScope images;
    testsupport::ScriptedHidRig hid;
    std::vector<std::unique_ptr<SimulatedWirelessUnit>> units;
    juce::TimeSliceThread worker { "stepped by the test" };
    std::unique_ptr<FirmwareDataOTA> source;
    std::unique_ptr<WirelessFirmwareUpdater> updater;
    sigslot::scoped_connection notNeeded, downloaded;
    std::function<void()> afterSlice;
    bool startsWhenReady = true;
    std::optional<int> selectOnDownload;   // the device selectFirmware is called for when a download ends

    std::vector<State> outcomes;
    std::vector<double> progressLog;
    std::vector<juce::String> messages;
    std::set<int> stepsSeen;
    int ready = 0, deviceIdAtFinish = 0;
    double progressAtFinish = 0.0;

    // For the cases of one table.
    std::unique_ptr<testsupport::ScriptedFirmwareImages> scripted;
    std::uint32_t startedWaitingAt = 0;
    bool paused = false;
};
} // namespace

//==============================================================================
// The program's name table is the one written down by hand, row for row.
TEST (WirelessImageNames, AreTheFixtureTable)
{
    const auto fixture = fixtureImageNames();
    std::map<std::string, std::vector<std::string>> code;
    for (const auto& row : wirelessImageNameTable())
    {
        auto& parts = code[row.key];
        for (const auto* part : row.parts)
            if (part != nullptr)
                parts.push_back (part);
    }
    EXPECT_EQ (code, fixture);
    EXPECT_EQ (code.size(), wirelessImageNameTable().size()) << "no key twice";
    EXPECT_TRUE (wirelessImageNames ("no.such").isEmpty());
}

//==============================================================================
// A Penrik 2 transmitter at 1.8.0: the bridge release in pass 1 through the RAM loader ('S' before
// 'O'), the unit back as 45 with the same serial and followed there, then the newest firmware in pass
// 2 with "LomrekTx"; one Succeeded, and the unit holds the pass-2 images.
TEST_F (WirelessUpdate, Penrik2BridgePassThenTheNewestFirmware)
{
    auto config = unitConfig (30, true, 0x0180);
    config.versionAfterSwitch = 0x0193;
    auto& u = plug (config);
    make (makerOf<Penrik2FirmwareUpdater>());
    const int returnedId = makeHidDeviceId (BuildSettings::makerVendorId, 45, config.serialNumber);

    bool followed = false;
    std::vector<State> outcomesBeforeSecondPass;
    std::size_t pagesOfFirstPass = 0;
    Bytes mainAfterFirstPass, radioAfterFirstPass;
    afterSlice = [&] {
        if (updater->deviceId.get() == returnedId)
            followed = true;
        if (mainAfterFirstPass.empty() && u.productId() == 45)
        {
            // The bridge's switch has been made: what pass 1 left on the unit.
            mainAfterFirstPass = u.readMainFlash (mainBase, mainSpan);
            radioAfterFirstPass = u.readRadioFlash (radioBase, radioSpan);
            pagesOfFirstPass = u.applicationPages().size();
            outcomesBeforeSecondPass = outcomes;
        }
    };

    begin();
    auto* penrik2 = dynamic_cast<Penrik2FirmwareUpdater*> (updater.get());
    ASSERT_NE (penrik2, nullptr);
    EXPECT_TRUE (penrik2->hasBridgeArchive());
    EXPECT_TRUE (penrik2->hasMainArchive());
    EXPECT_FALSE (penrik2->hasArchive25());
    EXPECT_EQ (updater->getUnitKind(), 1);

    ASSERT_TRUE (run());
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_TRUE (outcomesBeforeSecondPass.empty()) << "nothing is reported between the passes";
    EXPECT_TRUE (followed) << "the updater's device id follows the unit to 45";
    EXPECT_EQ (deviceIdAtFinish, -1);
    EXPECT_EQ (progressAtFinish, 1.0);

    const auto letters = lettersOf (u.controlCommands());
    EXPECT_EQ (letters.substr (0, 2), "SO") << letters;
    EXPECT_EQ (countOf (letters, 'Z'), 2) << letters;
    EXPECT_GE (countOf (letters, 'a'), 1) << letters;
    EXPECT_NE (letters.find ('b', letters.find ('a')), std::string::npos) << letters;

    const auto ram = u.ramImages();
    ASSERT_GE (ram.size(), 2u);
    EXPECT_EQ (ram[0], bytesOf (*getEmbeddedReceiverStartStub()));
    EXPECT_EQ (ram[1], bytesOf (*getEmbeddedReceiverRamLoader()));

    // Pass 1 wrote the bridge archive's images.
    const auto bridge = bridgeArchive();
    EXPECT_EQ (mainAfterFirstPass, archiveEntry (bridge, fixtureNames ("base.mainTx"), mainBase, mainSpan));
    EXPECT_EQ (radioAfterFirstPass, archiveEntry (bridge, fixtureNames ("penrik2.radioTx.bridge"), radioBase, radioSpan));
    ASSERT_GT (pagesOfFirstPass, 0u);

    // Pass 2 wrote the main archive's, with the new main image and the Penrik 2.5 radio image names.
    const auto main = builtInArchive (45);
    EXPECT_EQ (u.readMainFlash (mainBase, mainSpan), archiveEntry (main, fixtureNames ("penrik2.mainTx.new"), mainBase, mainSpan));
    EXPECT_EQ (u.readRadioFlash (radioBase, radioSpan), archiveEntry (main, fixtureNames ("base.radioTx"), radioBase, radioSpan));
    EXPECT_TRUE (holdsApplication (u.applicationImage(), archiveEntry (main, fixtureNames ("penrik2.appTx"))));
    EXPECT_NE (mainAfterFirstPass, u.readMainFlash (mainBase, mainSpan));
}

// A unit that already runs 2.1.0 gets one pass with the new main image.
TEST_F (WirelessUpdate, Penrik2AtTwoPointOneIsWrittenOnce)
{
    auto& u = plug (unitConfig (46, true, 0x0210));
    make (makerOf<Penrik2FirmwareUpdater>());
    begin();
    EXPECT_FALSE (dynamic_cast<Penrik2FirmwareUpdater&> (*updater).hasBridgeArchive());
    ASSERT_TRUE (run());
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    const auto letters = lettersOf (u.controlCommands());
    EXPECT_EQ (countOf (letters, 'Z'), 1) << letters;
    EXPECT_EQ (countOf (letters, 'S'), 0) << letters;
    EXPECT_EQ (countOf (letters, 'a'), 0) << letters;
    const auto main = builtInArchive (46);
    EXPECT_EQ (u.readMainFlash (mainBase, mainSpan), archiveEntry (main, fixtureNames ("penrik2.mainRx.new"), mainBase, mainSpan));
    EXPECT_TRUE (holdsApplication (u.applicationImage(), archiveEntry (main, fixtureNames ("penrik2.appRx"))));
}

// A Penrik 2.5 receiver whose radio chip already holds the image: only the 2.5 archive, kind 0, 'O'
// with parameter 1 and 'h', no loader and no write; progress 0, then 0.75, then up to 1.
TEST_F (WirelessUpdate, Penrik25ReceiverAlreadyCurrent)
{
    auto& u = plug (unitConfig (42, false));
    const auto archive = builtInArchive (42);
    const auto radio = archiveEntry (archive, fixtureNames ("base.radioRx"), radioBase, radioSpan);
    u.loadRadioFlash (radioBase, radio);

    make (makerOf<Penrik2FirmwareUpdater>());
    begin();
    auto& penrik2 = dynamic_cast<Penrik2FirmwareUpdater&> (*updater);
    EXPECT_TRUE (penrik2.hasArchive25());
    EXPECT_FALSE (penrik2.hasMainArchive());
    EXPECT_FALSE (penrik2.hasBridgeArchive());
    EXPECT_EQ (updater->getUnitKind(), 0);

    ASSERT_TRUE (run());
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (messages.front(), "RX");

    const auto commands = u.controlCommands();
    const auto letters = lettersOf (commands);
    ASSERT_NE (letters.find ('O'), std::string::npos);
    EXPECT_EQ (commands[letters.find ('O')][1], 1) << "'O' carries parameter 1";
    EXPECT_EQ (letters.find ('S'), std::string::npos) << letters;
    EXPECT_NE (letters.find ('h'), std::string::npos) << letters;
    for (const auto& c : u.loaderCommands())
        EXPECT_TRUE (c[0] != 'U' && c[0] != 'P' && c[0] != 'N') << "loader command " << static_cast<char> (c[0]);
    EXPECT_TRUE (u.ramImages().empty());
    EXPECT_EQ (u.readRadioFlash (radioBase, radioSpan), radio);
    EXPECT_TRUE (holdsApplication (u.applicationImage(), archiveEntry (archive, fixtureNames ("penrik25.appRx"))));

    // 0 at the start and after the handshake, 0.75 for the current radio chip, then rising to 1.
    const auto first075 = std::find (progressLog.begin(), progressLog.end(), 0.75);
    ASSERT_NE (first075, progressLog.end());
    EXPECT_TRUE (std::all_of (progressLog.begin(), first075, [] (double p) { return p == 0.0 || p == -1.0; }));
    EXPECT_EQ (progressLog.back(), 1.0);
    double last = 0.75;
    for (auto it = first075; it != progressLog.end(); ++it)
    {
        if (*it == -1.0)
            continue;
        EXPECT_GE (*it, last);
        last = *it;
    }
}

//==============================================================================
// The four alike models: each writes its own application entry (and the radio chip through the unit's
// own firmware), waits busy before applying, sends '7' except on 110 and 112; 110 restarts before its
// handshake and waits in step 4 after it.
TEST_F (WirelessUpdate, TheAlikeModels)
{
    struct Case
    {
        const char* model;
        MakeUpdater maker;
        std::uint16_t productId;
        const char* appKey;
        bool sendsSeven, restartsFirst, waitsForRestart;
    };
    const std::vector<Case> cases {
        { "Jastel II transmitter", makerOf<JastelIIFirmwareUpdater>(), 110, "jastelII.appTx", false, true, true },
        { "Jastel II receiver", makerOf<JastelIIFirmwareUpdater>(), 112, "jastelII.appRx", false, true, false },
        { "Penrik 3 transmitter", makerOf<Penrik3FirmwareUpdater>(), 95, "penrik3.appTx", true, false, false },
        { "Penrik 3 receiver", makerOf<Penrik3FirmwareUpdater>(), 97, "penrik3.appRx", true, false, false },
        { "Betrin transmitter", makerOf<BetrinFirmwareUpdater>(), 68, "betrin.appTx", true, false, false },
        { "Betrin receiver", makerOf<BetrinFirmwareUpdater>(), 70, "betrin.appRx", true, false, false },
        { "Kestal transmitter", makerOf<KestalFirmwareUpdater>(), 86, "kestal.appTx", true, false, false },
        { "Kestal receiver", makerOf<KestalFirmwareUpdater>(), 88, "kestal.appRx", true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        auto& u = plug (unitConfig (c.productId, false));
        make (c.maker);
        std::uint32_t appliedAt = 0, lastPageAt = 0;
        std::size_t pages = 0;
        afterSlice = [&] {
            if (u.applicationPages().size() != pages)
            {
                pages = u.applicationPages().size();
                lastPageAt = u.clock().nowMs();
            }
            if (appliedAt == 0 && lettersOf (u.controlCommands()).find ('Y') != std::string::npos)
                appliedAt = u.clock().nowMs();
        };
        begin();
        ASSERT_TRUE (run());
        EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });

        const auto archive = builtInArchive (c.productId);
        const bool transmitter = c.productId == 110 || c.productId == 95 || c.productId == 68 || c.productId == 86;
        EXPECT_TRUE (holdsApplication (u.applicationImage(), archiveEntry (archive, fixtureNames (c.appKey))));
        EXPECT_EQ (u.readRadioFlash (radioBase, radioSpan),
                   archiveEntry (archive, fixtureNames (transmitter ? "base.radioTx" : "base.radioRx"), radioBase, radioSpan));

        const auto letters = lettersOf (u.controlCommands());
        EXPECT_EQ (countOf (letters, '7') > 0, c.sendsSeven) << letters;
        EXPECT_EQ (letters.front() == 'R', c.restartsFirst) << letters;
        EXPECT_EQ (stepsSeen.count (Step::waitingForRestart) > 0, c.waitsForRestart);
        EXPECT_TRUE (u.ramImages().empty());
        // The busy wait of 4 s lies between the last page and 'Y'.
        EXPECT_GE (appliedAt - lastPageAt, static_cast<std::uint32_t> (WirelessFirmwareUpdater::busyApplyWaitMs));
        const auto busy = std::find (progressLog.rbegin(), progressLog.rend(), -1.0);
        EXPECT_NE (busy, progressLog.rend());

        clearCase();
    }
}

// An archive without the radio chip's entry has nothing to write there: 0.75 and on to the upload.
TEST_F (WirelessUpdate, AnArchiveWithoutTheRadioEntryGoesStraightToTheApplication)
{
    const auto app = hextools::randomBytes (3000, 5);
    testsupport::ScriptedFirmwareImages onlyApp ({ { "betrin.zip", zipOf ({ { "betrin_tx_ota_9.bin", app } }) } });
    auto& u = plug (unitConfig (68, false));
    make (makerOf<BetrinFirmwareUpdater>());
    begin();
    ASSERT_TRUE (runUntil ([this] { return updater->getStep() == Step::uploadingApplication; }));
    testsupport::runMessageLoopFor (2);
    EXPECT_EQ (updater->progress.get(), 0.75);
    for (const auto& c : u.loaderCommands())
        EXPECT_TRUE (c[0] != 'A' && c[0] != 'N') << "nothing is checked or written on the radio chip";
    ASSERT_TRUE (run());
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_TRUE (holdsApplication (u.applicationImage(), app));
}

//==============================================================================
// The Quibrel updater: each variant's built-in archive and names; a fetched archive is preferred,
// once; a stream fetched for another product is never taken.
TEST_F (WirelessUpdate, QuibrelTakesItsVariantsArchive)
{
    struct Case
    {
        const char* what;
        std::uint16_t productId;
        bool secondVendor;
        std::int64_t builtInBytes;
        const char* appKey;
    };
    for (const auto& c : { Case { "second vendor's transmitter", 61, true, 675718, "skarvo.appTx" },
                           Case { "Quibrel", 99, false, 709518, "quibrel.appTx" } })
    {
        SCOPED_TRACE (c.what);
        auto& u = plug (unitConfig (c.productId, false));
        make (quibrelMaker (c.secondVendor));
        EXPECT_EQ (getEmbeddedFirmwareImage (c.productId, false)->getTotalLength(), c.builtInBytes);
        EXPECT_EQ (updater->appImageTx(), fixtureNames (c.appKey));
        EXPECT_TRUE (updater->appImageRx().isEmpty());
        begin();
        EXPECT_EQ (updater->getUnitKind(), 1);
        ASSERT_TRUE (run());
        EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
        EXPECT_TRUE (holdsApplication (u.applicationImage(), archiveEntry (builtInArchive (c.productId), fixtureNames (c.appKey))));

        clearCase();
    }
}

TEST_F (WirelessUpdate, QuibrelPrefersAFetchedArchiveOnceAndOnlyForItsProduct)
{
    testsupport::FirmwareServiceScope service;
    ASSERT_TRUE (service.isRunning());
    const auto fetchedApp = hextools::randomBytes (2500, 7);
    const auto manifest = service.publishFirmware ("quibrel-manifest", "master-version", "9.0.0",
                                                   zipOf ({ { "quibrel_tx_ota_9.0.0.bin", fetchedApp } }));
    auto& quibrel = plug (unitConfig (99, false));
    auto config61 = unitConfig (61, false);
    config61.serialNumber = "SK1";
    auto& skarvo = plug (config61);
    startsWhenReady = false;
    make (quibrelMaker (false), true, manifest);

    begin (quibrel.deviceId());
    ASSERT_TRUE (fetch());
    ASSERT_NE (updater->firmwareArchive(), nullptr);
    EXPECT_GE (updater->firmwareArchive()->getIndexOfFileName ("quibrel_tx_ota_9.0.0.bin"), 0) << "the fetched archive";

    // Without a new fetch the next choice is the built-in archive.
    updater->selectFirmware (quibrel.deviceId());
    ASSERT_NE (updater->firmwareArchive(), nullptr);
    EXPECT_EQ (updater->firmwareArchive()->getIndexOfFileName ("quibrel_tx_ota_9.0.0.bin"), -1);
    EXPECT_GE (updater->firmwareArchive()->getIndexOfFileName ("quibrel_tx_ota_1.0.7.bin"), 0);
    updater.reset();
    source.reset();

    // A stream fetched for 99 is not taken for the second vendor's 61, and stays for 99, which is
    // then written from it.
    ready = 0;
    make (quibrelMaker (false), true, manifest);
    selectOnDownload = skarvo.deviceId();
    begin (quibrel.deviceId());
    ASSERT_TRUE (fetch());
    ASSERT_NE (updater->firmwareArchive(), nullptr);
    EXPECT_EQ (updater->firmwareArchive()->getIndexOfFileName ("quibrel_tx_ota_9.0.0.bin"), -1);
    EXPECT_GE (updater->firmwareArchive()->getIndexOfFileName ("quibrel_tx_ota_1.0.7.bin"), 0) << "the variant's own";

    updater->selectFirmware (quibrel.deviceId());
    ASSERT_NE (updater->firmwareArchive(), nullptr);
    EXPECT_GE (updater->firmwareArchive()->getIndexOfFileName ("quibrel_tx_ota_9.0.0.bin"), 0) << "the fetched archive stayed";
    updater->start();
    ASSERT_TRUE (run());
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_TRUE (holdsApplication (quibrel.applicationImage(), fetchedApp));
    EXPECT_TRUE (skarvo.applicationImage().empty());
}

// With no built-in archive, a stream fetched for another product is no archive at all: the
// handshake step fails the update and nothing is written.
TEST_F (WirelessUpdate, AStreamFetchedForAnotherProductIsNeverWritten)
{
    testsupport::FirmwareServiceScope service;
    ASSERT_TRUE (service.isRunning());
    const auto manifest = service.publishFirmware ("quibrel-manifest", "master-version", "9.0.0",
                                                   zipOf ({ { "skarvo_tx_ota_9.0.0.bin", hextools::randomBytes (2500, 8) } }));
    testsupport::ScriptedFirmwareImages none (std::map<std::string, Bytes> {});
    auto& quibrel = plug (unitConfig (99, false));
    auto config61 = unitConfig (61, false);
    config61.serialNumber = "SK1";
    auto& skarvo = plug (config61);
    startsWhenReady = false;
    make (quibrelMaker (true), true, manifest);
    selectOnDownload = skarvo.deviceId();
    begin (quibrel.deviceId());
    ASSERT_TRUE (fetch());

    updater->deviceId.set (skarvo.deviceId());
    EXPECT_EQ (updater->firmwareArchive(), nullptr);
    updater->start();
    ASSERT_TRUE (run());
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    EXPECT_EQ (lettersOf (skarvo.controlCommands()).find ('O'), std::string::npos);
    EXPECT_TRUE (skarvo.applicationPages().empty());
    EXPECT_TRUE (quibrel.applicationPages().empty());
}

//==============================================================================
// The ways an update fails, and two that look like failures but are not.
TEST_F (WirelessUpdate, FailuresAndPauses)
{
    struct Case
    {
        const char* what;
        std::function<void (WirelessUpdate&)> arrange;          // before the update begins
        std::function<void (WirelessUpdate&)> during;           // after every slice
        State outcome;
        std::function<void (WirelessUpdate&)> check;
    };

    const auto noFlashWritten = [] (WirelessUpdate& t) {
        for (const auto& c : t.unit().loaderCommands())
            EXPECT_TRUE (c[0] != 'P' && c[0] != 'N') << "a write " << static_cast<char> (c[0]);
        EXPECT_EQ (t.unit().readMainFlash (mainBase, mainSpan), Bytes (mainSpan, 0xFF));
        EXPECT_EQ (t.unit().readRadioFlash (radioBase, radioSpan), Bytes (radioSpan, 0xFF));
        EXPECT_TRUE (t.unit().applicationPages().empty());
    };

    // A main-processor entry whose second record's checksum is wrong.
    const auto damagedMain = [] {
        juce::String hex = ":020000040800F2\n:10000000000102030405060708090A0B0C0D0E0F78\n:10001000101112131415161718191A1B1C1D1E1F00\n:00000001FF\n";
        const auto* text = hex.toRawUTF8();
        return Bytes (text, text + hex.getNumBytesAsUTF8());
    }();

    const std::vector<Case> cases {
        { "another unit of the same model with another serial",
          [] (WirelessUpdate&) {},
          [] (WirelessUpdate& t) {
              if (t.units.size() == 1 && t.updater->getStep() == Step::findingUnit && t.unit().timesLeft() == 0)
              {
                  t.unit().leave();
                  auto other = unitConfig (46, true, 0x0210);
                  other.serialNumber = "OTHER";
                  t.plug (other);
                  t.startedWaitingAt = t.unit().clock().nowMs();
              }
          },
          State::Failed,
          [] (WirelessUpdate& t) {
              EXPECT_GE (t.unit().clock().nowMs() - t.startedWaitingAt, WirelessFirmwareUpdater::stepLimitMs);
              EXPECT_TRUE (t.units[1]->controlCommands().empty() || lettersOf (t.units[1]->controlCommands()).find ('O') == std::string::npos);
          } },
        { "a pause of a minute while applying",
          [] (WirelessUpdate&) {},
          [] (WirelessUpdate& t) {
              if (t.updater->getStep() == Step::applying && ! t.paused)
              {
                  t.paused = true;
                  t.updater->paused.set (true);
                  for (int i = 0; i < 60; ++i)
                      t.slice();
                  t.updater->paused.set (false);
              }
          },
          State::Succeeded,
          [] (WirelessUpdate& t) { EXPECT_TRUE (t.paused); } },
        { "a handshake that always fails",
          [] (WirelessUpdate& t) { t.unit().onCommand ('O', [] (const Bytes&) { return std::optional<Bytes> (Bytes { 'O', 'N' }); }); },
          [] (WirelessUpdate&) {},
          State::Failed,
          [noFlashWritten] (WirelessUpdate& t) {
              const auto letters = lettersOf (t.unit().controlCommands());
              EXPECT_EQ (countOf (letters, 'O'), 6) << letters;
              // Five restarts to try again, and the one that ends the failed pass.
              EXPECT_EQ (countOf (letters, 'R'), 6) << letters;
              noFlashWritten (t);
          } },
        { "a main entry with a bad checksum",
          [damagedMain] (WirelessUpdate& t) {
              const auto archive = builtInArchive (46);
              t.scripted = std::make_unique<testsupport::ScriptedFirmwareImages> (std::map<std::string, Bytes> {
                  { "penrik2.zip", zipOf ({ { "LomrekRx_9.hex", damagedMain },
                                            { "penrik2_rx_ota_9.bin", hextools::randomBytes (2000, 3) } }) },
                  { "receiver-start-stub.bin", bytesOf (*getEmbeddedReceiverStartStub()) },
                  { "receiver-ram-loader.bin", bytesOf (*getEmbeddedReceiverRamLoader()) } });
          },
          [] (WirelessUpdate&) {},
          State::Failed,
          noFlashWritten },
        { "an archive that fails the family check",
          [] (WirelessUpdate& t) {
              t.scripted = std::make_unique<testsupport::ScriptedFirmwareImages> (
                  std::map<std::string, Bytes> { { "penrik2.zip", zipOf ({ { "../LomrekRx.hex", Bytes (64, 1) } }) } });
          },
          [] (WirelessUpdate&) {},
          State::Failed,
          [noFlashWritten] (WirelessUpdate& t) {
              noFlashWritten (t);
              EXPECT_EQ (lettersOf (t.unit().controlCommands()).find ('O'), std::string::npos);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        plug (unitConfig (46, true, 0x0210));
        make (makerOf<Penrik2FirmwareUpdater>());
        c.arrange (*this);
        afterSlice = [this, &c] { c.during (*this); };
        begin();
        c.during (*this);
        ASSERT_TRUE (run (1200));
        EXPECT_EQ (outcomes, std::vector<State> { c.outcome });
        c.check (*this);

        clearCase();
    }
}

// A unit that is not there: start fails at once, with one Failed, the id back at -1 and progress 1.
TEST_F (WirelessUpdate, AnAbsentUnitFailsAtStart)
{
    auto& u = plug (unitConfig (95, false));
    make (makerOf<Penrik3FirmwareUpdater>());
    const int id = u.deviceId();
    u.leave();
    u.service();
    begin (id);
    updater->start();
    EXPECT_EQ (updater->getStep(), Step::failed);
    ASSERT_TRUE (run());
    testsupport::runMessageLoopFor (5);
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    EXPECT_EQ (deviceIdAtFinish, -1);
    EXPECT_EQ (progressAtFinish, 1.0);
}

// Unplugged during the application upload: the step limits end the update on the unit's clock with
// one Failed; with the unit back, setting its id again brings it up to date.
TEST_F (WirelessUpdate, UnpluggedMidUpdateThenRetried)
{
    auto& u = plug (unitConfig (88, false));
    SimulatedWirelessUnit::Faults faults;
    faults.leaveAfterPages = 1;
    u.setFaults (faults);
    make (makerOf<KestalFirmwareUpdater>());
    const int id = u.deviceId();
    begin();
    ASSERT_TRUE (run (1200));
    EXPECT_EQ (outcomes, std::vector<State> { State::Failed });
    EXPECT_FALSE (u.isPlugged());

    u.setFaults ({});
    u.comeBack();
    outcomes.clear();
    begin (id);
    ASSERT_TRUE (run());
    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_TRUE (holdsApplication (u.applicationImage(), archiveEntry (builtInArchive (88), fixtureNames ("kestal.appRx"))));
}

//==============================================================================
// A whole two-pass update on the generic updater's own worker while the message loop runs the
// registry and the relays (also run under ThreadSanitizer).
TEST (WirelessUpdateRun, Penrik2TwoPassesOnTheGenericUpdatersWorker)
{
    testsupport::FixtureFirmwareImagesScope images;
    testsupport::ScriptedHidRig hid;
    SimulatedWirelessUnit::Config config;
    config.productId = 30;
    config.versionNumber = 0x0180;
    config.versionAfterSwitch = 0x0193;
    config.rescansRegistry = false;
    SimulatedWirelessUnit unit (hid.system(), hid.registry(), config);
    FirmwareDataOTA source { false, "", "", "", false, false, &unit.clock(), false };
    GenericFirmwareUpdater generic (hid.registry(), &source, nullptr, &unit.clock());

    std::vector<State> outcomes;
    std::vector<juce::String> messages;
    generic.finished.connect ([&] (State s) { outcomes.push_back (s); });
    generic.message.changed.connect ([&] (const juce::String& m) { messages.push_back (m); });

    generic.deviceId.set (unit.deviceId());
    ASSERT_NE (dynamic_cast<Penrik2FirmwareUpdater*> (generic.getModelUpdater()), nullptr);
    EXPECT_TRUE (testsupport::runMessageLoopUntil (
        [&] {
            unit.service();
            return ! outcomes.empty();
        },
        180000));

    EXPECT_EQ (outcomes, std::vector<State> { State::Succeeded });
    EXPECT_EQ (generic.deviceId.get(), -1);
    EXPECT_EQ (messages.front(), "TX");
    EXPECT_EQ (unit.productId(), 45);
    const auto main = builtInArchive (45);
    EXPECT_EQ (unit.readMainFlash (mainBase, mainSpan), archiveEntry (main, fixtureNames ("penrik2.mainTx.new"), mainBase, mainSpan));
    EXPECT_TRUE (holdsApplication (unit.applicationImage(), archiveEntry (main, fixtureNames ("penrik2.appTx"))));
}
