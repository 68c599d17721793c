/*
 * Tests how FirmwareDataOTA picks a firmware version, downloads and checks its archive and hands
 * it over as a stream, using a local server and fixture images. The fixture publishes files and
 * their digests, manifestText lists the addresses, and a Probe wraps one source, counts its
 * signals and steps its job. The usual order is publish, request, run the job until it is idle,
 * then take the stream. A job is in state 0 when idle, 1 right after a request and 4 while it
 * waits for the archive. Except in the last test, the job moves when the test calls useTimeSlice,
 * and the message loop must run in between for signals to arrive.
 */
#include "FixtureFirmwareImages.h"

#include <firmware/catalogue/FirmwareDataOTA.h>
#include <firmware/catalogue/FirmwareFamily.h>
#include <firmware/catalogue/ManifestDownload.h>
#include <sync/StringConstants.h>

#include <support/LocalHttpServer.h>
#include <support/MessageLoop.h>
#include <support/SteppedClock.h>
#include <support/ToolResult.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Only the two ids are set. The vendor can be replaced to show that a stream is tied to it as well
// as to the product.
HidDeviceInfo device (std::uint16_t productId, std::uint16_t vendorId = BuildSettings::makerVendorId)
{
    HidDeviceInfo info;
    info.vendorId = vendorId;
    info.productId = productId;
    return info;
}

// A raw flash image: a vector table, then bytes from the seed.
Bytes rawImage (std::size_t size, std::uint8_t seed)
{
    // After the fixed head, the byte at index n is n * 13 + seed, cut to 8 bits: with seed 1,
    // index 8 holds 105. Different seeds therefore give archives of equal length different
    // digests. The final resize matters for sizes below 8, where the head alone is too long.
    Bytes b { 0x00, 0x40, 0x00, 0x20, 0x01, 0x01, 0x00, 0x08 };
    while (b.size() < size)
        b.push_back (static_cast<std::uint8_t> (b.size() * 13 + seed));
    b.resize (size);
    return b;
}

// Overwrites the first bytes and keeps the length, so head must not be longer than b; std::copy
// does not grow the vector.
Bytes withHead (Bytes b, std::initializer_list<std::uint8_t> head)
{
    std::copy (head.begin(), head.end(), b.begin());
    return b;
}

Bytes bytesOf (juce::InputStream& stream)
{
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock (block);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// A manifest entry as the update service lists it.
struct Listing
{
    const char* productKey;   // empty: at the top level, as the console manifests have it
    const char* channel;
    // Selects the names of all three properties of the entry: the "os-" ones when true, otherwise
    // "update-version" and the "firmware-" ones.
    bool systemImage;
    // archive and digest are both addresses without a scheme; digest points to the text that holds
    // the MD5, it is not the MD5 itself.
    juce::String version, archive, digest;
};

juce::String manifestText (const std::vector<Listing>& listings)
{
    // The object is reference counted and nothing holds it until the return statement wraps it in
    // a var. Wrapping it in a temporary var earlier would delete it when that var goes.
    auto* root = new juce::DynamicObject();
    for (const auto& l : listings)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty (l.systemImage ? "os-version" : "update-version", l.version);
        entry->setProperty (l.systemImage ? "os-URL" : "firmware-URL", l.archive);
        entry->setProperty (l.systemImage ? "os-md5" : "firmware-md5", l.digest);

        if (juce::String (l.productKey).isEmpty())
        {
            root->setProperty (l.channel, juce::var (entry));
            continue;
        }

        // Listings with the same product key share one object, made for the first of them. The
        // copied var still refers to the object under root, so setting a channel through it
        // changes the manifest.
        auto product = root->getProperty (l.productKey);
        if (! product.isObject())
        {
            product = juce::var (new juce::DynamicObject());
            root->setProperty (l.productKey, product);
        }
        product.getDynamicObject()->setProperty (l.channel, juce::var (entry));
    }
    return juce::JSON::toString (juce::var (root));
}

/** A firmware source with its signals counted; its job is stepped by the test on a stepped clock. */
struct Probe
{
    // The callbacks capture this, so a Probe must stay where it was built and not be copied or
    // moved. The console manifests are empty unless a test passes them, and the final false leaves
    // the stepping to the test.
    Probe (const juce::String& general, testsupport::SteppedClock& clock, bool online = true, const juce::String& quelt = {},
           const juce::String& ambrin = {})
        : source (online, general, quelt, ambrin, false, false, &clock, false)
    {
        source.downloadStarted.connect ([this] { ++started; });
        source.downloadFinished.connect ([this] { ++finished; });
        source.downloadNotNeeded.connect ([this] { ++notNeeded; });
        source.progress.changed.connect ([this] (double v) { progress.push_back (v); });
    }

    /** Steps the job until it is idle and its end has been announced; false past a generous limit. */
    bool runJob()
    {
        // The limit is a minute of real time, not of the stepped clock, so a job that hangs still
        // ends the test.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (source.getJobState() != 0)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            // One step, then 2 ms of message loop: signals are delivered there, and the server
            // gets time to send more.
            source.useTimeSlice();
            testsupport::runMessageLoopFor (2);
        }
        // The job can be idle before its end is announced, hence the wait. finished counts over
        // the Probe's whole life, so from the second job on this condition already holds.
        return testsupport::runMessageLoopUntil ([this] { return finished > 0; });
    }

    /** Steps until the job reaches state (or passes it); false past a generous limit. */
    bool stepUntil (int state)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (source.getJobState() < state)
        {
            // State 0 here means that the job ended early or was never started, so waiting longer
            // would not help. States are compared by number; a job already at or past the wanted
            // one is not stepped at all.
            if (juce::Time::getMillisecondCounter() > deadline || source.getJobState() == 0)
                return false;
            source.useTimeSlice();
            testsupport::runMessageLoopFor (2);
        }
        return true;
    }

    FirmwareDataOTA source;
    // Signals counted since construction, over all jobs of this Probe; nothing resets them.
    int started = 0, finished = 0, notNeeded = 0;
    // The values in the order they arrived, so a test can check that they rise.
    std::vector<double> progress;
};

/** A fresh update service, fixture images, and a cache folder of the test's own. */
class FirmwareDownloadTest : public testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        // Sends the manifest and archive addresses to the local server; it must be in place before
        // a test downloads a manifest or builds download addresses.
        setUpdateHostOverride ("http", server.getHost());
        ASSERT_TRUE (cache.getFile().createDirectory());
        // The old value is copied, since the pointer from getenv may no longer hold after setenv
        // changes the variable.
        if (const char* before = std::getenv ("XDG_CACHE_HOME"))
            savedCache = std::string (before);
        ::setenv ("XDG_CACHE_HOME", cache.getFile().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // A variable that was not set before is removed again, which is not the same as leaving it
        // empty.
        if (savedCache)
            ::setenv ("XDG_CACHE_HOME", savedCache->c_str(), 1);
        else
            ::unsetenv ("XDG_CACHE_HOME");
        setUpdateHostOverride ("http", "");
        // Write permission is restored through the whole tree first, so that the recursive delete
        // can empty its folders.
        cache.getFile().setReadOnly (false, true);
        cache.getFile().deleteRecursively();
    }

    /** Serves bytes at name; the address a manifest lists for it (no scheme). */
    juce::String publish (const juce::String& name, const Bytes& bytes)
    {
        // The name may contain folders, which are created as needed. Publishing a name again
        // replaces its content while its address stays the same.
        const auto file = server.getRoot().getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.data(), bytes.size());
        return server.getHost() + "/" + name;
    }

    // Empty text leaves no file at the name, because replaceWithData deletes the file when given
    // no bytes. The cases with an empty manifest or digest text rely on this.
    juce::String publishText (const juce::String& name, const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        return publish (name, Bytes (utf8.begin(), utf8.end()));
    }

    /** md5sum's digest of a served file. */
    juce::String md5sumOf (const juce::String& name)
    {
        // md5sum prints the digest, spaces and the file name; cutting at the first space leaves
        // the digest. The file must have been published before, as it is read from the server's
        // folder.
        const auto result = testsupport::runTool ({ "md5sum", server.getRoot().getChildFile (name).getFullPathName() });
        return result.output.upToFirstOccurrenceOf (" ", false, false);
    }

    /** Product 21's archive and a digest text for it; its manifest lists version 9.0.0. */
    juce::String publishLornicMini (const Bytes& archive, const std::function<juce::String (const juce::String&)>& digestText = {})
    {
        // The archive has to be published before its digest can be taken. Without a digestText the
        // digest is served in upper case with a newline, so ordinary tests also cover that
        // spelling. Version 9.0.0 is above the built-in 2.3.6, which makes a download necessary.
        const auto archiveAddress = publish ("fw/21/archive.bin", archive);
        const auto digest = md5sumOf ("fw/21/archive.bin");
        const auto digestAddress = publishText ("fw/21/archive.md5", digestText ? digestText (digest) : digest.toUpperCase() + "\n");
        return manifestText ({ { "lornicmini-manifest", "main-version", false, "9.0.0", archiveAddress, digestAddress } });
    }

    // Works out the path alone and creates nothing. Tests that need the folder to exist call
    // FirmwareDataOTA::getDownloadFolder first.
    juce::File downloadFolder (std::uint16_t productId) const
    {
        return cache.getFile().getChildFile ("TALMIR/firmware/" + juce::String (productId));
    }

    // Raw images are kept under this name too, whatever their real format.
    juce::File keptArchive (std::uint16_t productId) const { return downloadFolder (productId).getChildFile ("archive.tar.gz"); }

    testsupport::LocalHttpServer server;
    testsupport::FixtureFirmwareImagesScope images;
    testsupport::SteppedClock clock;
    juce::TemporaryFile cache;
    // Empty when the variable was not set before the test.
    std::optional<std::string> savedCache;
};
} // namespace

//==============================================================================
TEST_F (FirmwareDownloadTest, LatestVersionsFromTheServedManifests)
{
    // The addresses stay empty because these cases compare versions and fetch no archive.
    const auto lornicMini = [] (const char* version) {
        return manifestText ({ { "lornicmini-manifest", "main-version", false, version, "", "" } });
    };
    // 200,000 characters that nest far too deep for a parser that recurses without a limit.
    const auto deeplyNested = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    const auto brozel = manifestText ({ { "brozel-manifest", "main-version", true, "1.2.0", "", "" } });
    const auto quelt = manifestText ({ { "", "master-version", true, "3.1.4", "", "" } });
    // The general manifest has no top-level entries for the consoles: their own manifest answers.
    const auto generalWithConsoleDecoy = manifestText ({ { "", "master-version", true, "7.7.7", "", "" } });

    const struct
    {
        const char* label;
        juce::String general, quelt;
        bool online;
        std::uint16_t productId;
        FirmwareVersion latest;
        // True only when the source is online and the built-in image beats the manifest: listed
        // 2.3.5 against built-in 2.3.6 gives true, an equal 2.3.6 gives false. Offline it is false
        // although the latest version is the built-in one. A readable manifest that lacks the
        // product falls back to the built-in version, while an unreadable or empty one gives no
        // version at all.
        bool usesBuiltIn;
    } cases[] = {
        { "listed like the built-in image", lornicMini ("2.3.6"), {}, true, 21, { 2, 3, 6 }, false },
        { "listed below the built-in image", lornicMini ("2.3.5"), {}, true, 21, { 2, 3, 6 }, true },
        { "listed above the built-in image", lornicMini ("2.4.0"), {}, true, 21, { 2, 4, 0 }, false },
        { "the update-mode id reads the same entry", lornicMini ("2.4.0"), {}, true, 22, { 2, 4, 0 }, false },
        { "offline: the built-in image", lornicMini ("2.4.0"), {}, false, 21, { 2, 3, 6 }, false },
        { "a console's manifest is read offline", brozel, {}, false, 85, { 1, 2, 0 }, false },
        { "a Dravel console from its console manifest", generalWithConsoleDecoy, quelt, false, 48, { 3, 1, 4 }, false },
        { "a product the manifest does not list", lornicMini ("2.4.0"), {}, true, 26, { 2, 1, 3 }, true },
        { "not listed and no built-in image", lornicMini ("2.4.0"), {}, true, 34, {}, false },
        { "no update manifest for the product", lornicMini ("2.4.0"), {}, true, 84, { 1, 1, 4 }, false },
        { "invalid JSON", "{\"lornicmini-manifest\": {", {}, true, 21, {}, false },
        { "100,000 levels of nesting", deeplyNested, {}, true, 21, {}, false },
        { "no manifest", {}, {}, true, 21, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Both manifests are published again for each case, so nothing of the previous case is
        // left to be read.
        publishText ("talmir-devices-manifest.json", c.general);
        publishText ("manifest.json", c.quelt);
        const auto general = downloadManifest (Consts::devicesManifestPath);
        // The text must arrive unchanged first; otherwise a failed transfer would look like a
        // wrong choice of version.
        ASSERT_EQ (general, c.general);

        FirmwareDataOTA source (c.online, general, downloadManifest (Consts::dravelQueltManifestPath),
                                downloadManifest (Consts::dravelAmbrinManifestPath), false, false, &clock, false);
        EXPECT_EQ (source.getLatestVersion (c.productId), c.latest);
        EXPECT_EQ (source.usesBuiltInImage (c.productId), c.usesBuiltIn);
    }
}

// Compares the static lookup functions with a fixture for the ids from 0 to 300, including ids the
// fixture does not name, which must get the defaults.
TEST_F (FirmwareDownloadTest, KeyTablesMatchTheirFixture)
{
    std::set<int> osImage, withManifest;
    std::map<int, juce::String> productKeys;
    std::map<int, juce::StringArray> channels;
    juce::StringArray otherChannels;

    const auto text = juce::File (MIXORA_FIRMWARE_FIXTURES).getChildFile ("manifest-keys.txt").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        auto fields = juce::StringArray::fromTokens (line, " ", "");
        fields.removeEmptyStrings();
        if (fields.isEmpty() || fields[0].startsWith ("#"))
            continue;

        // Both kinds of line are a word followed by ids; the word decides which set receives them.
        // A product-key line has the key in field 1 and its ids from field 2 on.
        if (fields[0] == "os-image" || fields[0] == "update-manifest")
            for (int i = 1; i < fields.size(); ++i)
                (fields[0] == "os-image" ? osImage : withManifest).insert (fields[i].getIntValue());
        else if (fields[0] == "product-key")
            for (int i = 2; i < fields.size(); ++i)
                productKeys[fields[i].getIntValue()] = fields[1];
        else if (fields[0] == "channel")
        {
            // Ids stand before the colon and four keys after it. "channel 5 6 : a b c d" has its
            // colon at index 3, so the ids are fields 1 and 2 and the keys start at field 4. A "*"
            // in place of the ids gives the keys for products without a line of their own.
            const auto colon = fields.indexOf (":");
            juce::StringArray keys;
            keys.addArray (fields, colon + 1, 4);
            if (fields[1] == "*")
                otherChannels = keys;
            else
                for (int i = 1; i < colon; ++i)
                    channels[fields[i].getIntValue()] = keys;
        }
    }
    // Without these counts a fixture that failed to load would show up as many separate mismatches
    // further down.
    ASSERT_EQ (osImage.size(), 10u);
    ASSERT_EQ (withManifest.size(), 50u);

    for (int productId = 0; productId <= 300; ++productId)
    {
        SCOPED_TRACE (productId);
        const auto id = static_cast<std::uint16_t> (productId);
        const bool os = osImage.count (productId) == 1;

        EXPECT_EQ (FirmwareDataOTA::hasOsImage (id), os);
        EXPECT_EQ (FirmwareDataOTA::hasUpdateManifest (id), withManifest.count (productId) == 1);
        EXPECT_EQ (FirmwareDataOTA::getVersionKey (id), os ? "os-version" : "update-version");
        EXPECT_EQ (FirmwareDataOTA::getUrlKey (id), os ? "os-URL" : "firmware-URL");
        EXPECT_EQ (FirmwareDataOTA::getDigestKey (id), os ? "os-md5" : "firmware-md5");
        // The count is checked before the map is indexed, so ids without a key are not added to
        // it. Such products must give an empty key.
        EXPECT_EQ (FirmwareDataOTA::getProductManifestKey (id), productKeys.count (productId) == 1 ? productKeys[productId] : juce::String());

        const auto& keys = channels.count (productId) == 1 ? channels[productId] : otherChannels;
        // The four keys on a line follow the two flags, with the last flag changing fastest:
        // false/false, false/true, true/false, true/true.
        EXPECT_EQ (FirmwareDataOTA::getChannelKey (id, false, false), keys[0]);
        EXPECT_EQ (FirmwareDataOTA::getChannelKey (id, false, true), keys[1]);
        EXPECT_EQ (FirmwareDataOTA::getChannelKey (id, true, false), keys[2]);
        EXPECT_EQ (FirmwareDataOTA::getChannelKey (id, true, true), keys[3]);
    }
}

//==============================================================================
TEST_F (FirmwareDownloadTest, DownloadsVerifiesAndHandsOverTheArchive)
{
    const auto archive = rawImage (40000, 1);
    Probe probe (publishLornicMini (archive), clock);
    // The archive comes in pieces so that progress is reported more than once during the download.
    server.serveSlowly ("/fw/21/archive.bin", 250);

    probe.source.requestFirmware (device (21), false);
    // The request alone puts the job in state 1; no step has run yet.
    EXPECT_EQ (probe.source.getJobState(), 1);
    ASSERT_TRUE (probe.runJob());

    EXPECT_EQ (probe.started, 1);
    EXPECT_EQ (probe.finished, 1);
    EXPECT_EQ (probe.notNeeded, 0);
    ASSERT_FALSE (probe.progress.empty());
    // Sorted and without duplicates together mean that every value is higher than the one before
    // it.
    EXPECT_TRUE (std::is_sorted (probe.progress.begin(), probe.progress.end()));
    EXPECT_EQ (std::set<double> (probe.progress.begin(), probe.progress.end()).size(), probe.progress.size());
    EXPECT_EQ (probe.progress.back(), 1.0);
    EXPECT_GE (probe.progress.size(), 2u);   // the pieces come 250 ms apart, the steps within a few ms

    // Taking the stream moves it out of the source. The second call gives nothing, not the
    // built-in image, because the manifest lists a newer version.
    auto stream = probe.source.takeFirmwareStream (device (21));
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (bytesOf (*stream), archive);
    EXPECT_EQ (probe.source.takeFirmwareStream (device (21)), nullptr);   // handed over once

    // The folder is the user's alone.
    const auto mode = testsupport::runTool ({ "stat", "-c", "%a", downloadFolder (21).getFullPathName() });
    EXPECT_EQ (mode.output.trim(), "700");
    // The digest is fetched before the archive, so the source can tell whether an archive it
    // already has will do.
    EXPECT_EQ (server.getRequestedPaths(), juce::StringArray ({ "/fw/21/archive.md5", "/fw/21/archive.bin" }));
}

TEST_F (FirmwareDownloadTest, DigestTextsThatMatchAndThatDoNot)
{
    // White space around the text and the case of its letters do not matter, but what remains must
    // be the digest and nothing else. md5sum's own line therefore fails because of the file name
    // after the digest.
    const struct
    {
        const char* label;
        std::function<juce::String (const juce::String&)> text;
        bool matches;
    } cases[] = {
        { "upper case, a newline", [] (const juce::String& d) { return d.toUpperCase() + "\n"; }, true },
        { "white space around it", [] (const juce::String& d) { return "  " + d + "\r\n\t"; }, true },
        { "md5sum's own line", [] (const juce::String& d) { return d + "  archive.tar.gz\n"; }, false },
        { "a second value", [] (const juce::String& d) { return d + "\n" + d + "\n"; }, false },
        { "another digest", [] (const juce::String&) { return juce::String ("0123456789abcdef0123456789abcdef"); }, false },
        { "empty", [] (const juce::String&) { return juce::String(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // An archive kept from the previous case has the same content and would be used again
        // without a download, so each case starts without one.
        keptArchive (21).deleteFile();
        const auto archive = rawImage (4096, 2);
        Probe probe (publishLornicMini (archive, c.text), clock);

        probe.source.requestFirmware (device (21), false);
        ASSERT_TRUE (probe.runJob());
        auto stream = probe.source.takeFirmwareStream (device (21));
        EXPECT_EQ (stream != nullptr, c.matches);
        EXPECT_EQ (keptArchive (21).existsAsFile(), c.matches);
    }

    // A mismatching archive is not kept: the next request fetches it again.
    keptArchive (21).deleteFile();
    Probe probe (publishLornicMini (rawImage (4096, 3), [] (const juce::String& d) { return d + "  archive.tar.gz\n"; }), clock);
    // The server's log already holds the requests of the cases above; they are cut off before the
    // comparison.
    const auto before = server.getRequestedPaths().size();
    for (int i = 0; i < 2; ++i)
    {
        probe.source.requestFirmware (device (21), false);
        ASSERT_TRUE (probe.runJob());
    }
    auto requests = server.getRequestedPaths();
    requests.removeRange (0, before);
    EXPECT_EQ (requests, juce::StringArray ({ "/fw/21/archive.md5", "/fw/21/archive.bin", "/fw/21/archive.md5", "/fw/21/archive.bin" }));
}

TEST_F (FirmwareDownloadTest, AnArchiveThatMatchesTheFreshDigestIsNotFetchedAgain)
{
    Probe probe (publishLornicMini (rawImage (8192, 4)), clock);

    for (int i = 0; i < 2; ++i)
    {
        probe.source.requestFirmware (device (21), false);
        ASSERT_TRUE (probe.runJob());
        EXPECT_NE (probe.source.takeFirmwareStream (device (21)), nullptr);
    }
    // The second round asks for the digest alone: the kept archive matches it and is handed over
    // from disk.
    EXPECT_EQ (server.getRequestedPaths(), juce::StringArray ({ "/fw/21/archive.md5", "/fw/21/archive.bin", "/fw/21/archive.md5" }));
    // The end is announced in both rounds, even when the archive was not fetched again.
    EXPECT_EQ (probe.finished, 2);
}

TEST_F (FirmwareDownloadTest, RequestsThatNeedNoDownload)
{
    const auto newer = publishLornicMini (rawImage (4096, 5));
    // "x" and "y" are no usable addresses and need not be: version 2.0.0 is below the built-in
    // 2.3.6, so they are not fetched.
    const auto older = manifestText ({ { "lornicmini-manifest", "main-version", false, "2.0.0", "x", "y" } });

    const struct
    {
        const char* label;
        juce::String manifest;
        bool online, builtInOnly;
        std::uint16_t productId;
        // The first case gives none because a newer version is listed, and the built-in image is
        // not offered in its place. In the other three the built-in image is the latest, and the
        // value is its size.
        juce::int64 takenBytes;   // the stream takeFirmwareStream gives then (-1: none)
    } cases[] = {
        { "built-in only, although newer firmware is listed", newer, true, true, 21, -1 },
        { "the built-in image is newer", older, true, false, 21, 39936 },
        { "offline", newer, false, false, 21, 39936 },
        { "a product without an update manifest", newer, true, false, 84, 45056 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Probe probe (c.manifest, clock, c.online);
        probe.source.requestFirmware (device (c.productId), c.builtInOnly);

        EXPECT_EQ (probe.notNeeded, 1);   // at once, on the caller's thread
        EXPECT_EQ (probe.source.getJobState(), 0);
        // Gives a signal posted by mistake time to arrive before the counts are read.
        testsupport::runMessageLoopFor (20);
        // Neither count can fall, so a sum of 0 means that both are 0.
        EXPECT_EQ (probe.started + probe.finished, 0);

        auto stream = probe.source.takeFirmwareStream (device (c.productId));
        EXPECT_EQ (stream == nullptr ? -1 : stream->getTotalLength(), c.takenBytes);
    }
    EXPECT_TRUE (server.getRequestedPaths().isEmpty());

    Probe probe (newer, clock);
    // Without a device the request does nothing at all: it starts no job and does not announce
    // that no download is needed.
    probe.source.requestFirmware (std::nullopt, false);
    EXPECT_EQ (probe.notNeeded + probe.source.getJobState(), 0);
}

TEST_F (FirmwareDownloadTest, AMissingArchiveEndsWithoutAStream)
{
    Probe probe (publishLornicMini (rawImage (4096, 6)), clock);
    // The digest is still served, so the job gets as far as the archive and fails there.
    server.serveNotFound ("/fw/21/archive.bin");

    probe.source.requestFirmware (device (21), false);
    ASSERT_TRUE (probe.runJob());
    // downloadFinished marks the end of the job, not its success; a failure shows in the missing
    // stream.
    EXPECT_EQ (probe.finished, 1);
    EXPECT_EQ (probe.source.takeFirmwareStream (device (21)), nullptr);
    EXPECT_FALSE (keptArchive (21).exists());   // the error page is not kept
}

//==============================================================================
TEST_F (FirmwareDownloadTest, AStreamGoesOnlyToTheDeviceItWasFetchedFor)
{
    Probe probe (publishLornicMini (rawImage (4096, 7)), clock);

    const auto fetch = [&probe] {
        probe.source.requestFirmware (device (21), false);
        return probe.runJob();
    };

    ASSERT_TRUE (fetch());
    // A refused take must leave the stream in place: after two wrong devices, product 22 still
    // receives it.
    EXPECT_EQ (probe.source.takePreparedStream (device (26)), nullptr);
    EXPECT_EQ (probe.source.takePreparedStream (device (21, BuildSettings::secondVendorId)), nullptr);
    EXPECT_NE (probe.source.takePreparedStream (device (22)), nullptr);   // the same product in update mode

    ASSERT_TRUE (fetch());
    EXPECT_NE (probe.source.takePreparedStream (device (21)), nullptr);

    // A stream nobody took is dropped by the next request, even one that needs no download.
    ASSERT_TRUE (fetch());
    // This request is for the built-in image only and starts no job, yet it must still clear the
    // prepared stream.
    probe.source.requestFirmware (device (21), true);
    EXPECT_EQ (probe.source.takePreparedStream (device (21)), nullptr);
}

TEST_F (FirmwareDownloadTest, ARequestDuringAJobRestartsItForTheNewProduct)
{
    const auto first = rawImage (4096, 8), second = rawImage (5000, 9);
    const auto firstArchive = publish ("fw/21/archive.bin", first);
    const auto secondArchive = publish ("fw/26/archive.bin", second);
    const auto firstDigest = publishText ("fw/21/archive.md5", md5sumOf ("fw/21/archive.bin"));
    const auto secondDigest = publishText ("fw/26/archive.md5", md5sumOf ("fw/26/archive.bin"));
    Probe probe (manifestText ({ { "lornicmini-manifest", "main-version", false, "9.0.0", firstArchive, firstDigest },
                                 { "quarn-manifest", "main-version", false, "9.0.0", secondArchive, secondDigest } }),
                 clock);
    // The first archive stops after its headers, which holds the job in state 4 until the second
    // request arrives.
    server.serveStallAfterHeaders ("/fw/21/archive.bin");

    probe.source.requestFirmware (device (21), false);
    ASSERT_TRUE (probe.stepUntil (4));
    probe.source.requestFirmware (device (26), false);
    ASSERT_TRUE (probe.runJob());

    // Each start is announced, but the replaced job does not announce an end: two starts, one
    // finish.
    EXPECT_EQ (probe.started, 2);
    EXPECT_EQ (probe.finished, 1);
    EXPECT_EQ (probe.source.takePreparedStream (device (21)), nullptr);
    auto stream = probe.source.takePreparedStream (device (26));
    ASSERT_NE (stream, nullptr);
    // The two archives differ in length and content, so leftovers of the first download would show
    // here.
    EXPECT_EQ (bytesOf (*stream), second);
}

TEST_F (FirmwareDownloadTest, NoAddressOutlivesItsManifest)
{
    Probe listed (publishLornicMini (rawImage (4096, 10)), clock);
    listed.source.updateDownloadUrls (21);
    // The manifest lists addresses without a scheme; the source adds the one set by the override.
    EXPECT_TRUE (listed.source.getArchiveAddress().startsWith ("http://127.0.0.1:"));
    EXPECT_TRUE (listed.source.getDigestAddress().endsWith ("/fw/21/archive.md5"));

    listed.source.updateDownloadUrls (26);   // not listed
    // The joined text is empty only if both addresses are.
    EXPECT_EQ (listed.source.getArchiveAddress() + listed.source.getDigestAddress(), "");

    // A source whose general manifest is empty fetches nothing, whatever another one found before.
    Probe empty ({}, clock, true);
    empty.source.updateDownloadUrls (21);
    EXPECT_EQ (empty.source.getArchiveAddress() + empty.source.getDigestAddress(), "");
    empty.source.requestFirmware (device (21), false);
    // With an empty manifest the request still starts a job, which ends and is announced without
    // asking the server for anything. Product 21 has a built-in image, but the next check shows
    // that it is not given out here.
    ASSERT_TRUE (empty.runJob());
    EXPECT_EQ (empty.source.takeFirmwareStream (device (21)), nullptr);
    EXPECT_TRUE (server.getRequestedPaths().isEmpty());
}

TEST_F (FirmwareDownloadTest, StalledArchiveFailsAtTheTimeLimit)
{
    Probe probe (publishLornicMini (rawImage (4096, 11)), clock);
    server.serveStallAfterHeaders ("/fw/21/archive.bin");

    probe.source.requestFirmware (device (21), false);
    ASSERT_TRUE (probe.stepUntil (4));

    // The limit runs from the archive's start: 179,999 ms later the job still waits (the clock wraps
    // its 32 bits meanwhile).
    clock.advance (179999);
    probe.source.useTimeSlice();
    EXPECT_EQ (probe.source.getJobState(), 4);
    clock.advance (1);
    probe.source.useTimeSlice();
    // The job has given up but is not idle yet; runJob takes it the rest of the way and waits for
    // the announcement.
    EXPECT_EQ (probe.source.getJobState(), 6);

    ASSERT_TRUE (probe.runJob());
    // A second announcement for the same failure would arrive within this time and raise the count
    // to 2.
    testsupport::runMessageLoopFor (50);
    EXPECT_EQ (probe.finished, 1);
    EXPECT_EQ (probe.source.takeFirmwareStream (device (21)), nullptr);
    EXPECT_FALSE (keptArchive (21).exists());
}

//==============================================================================
TEST_F (FirmwareDownloadTest, UnsafeFoldersAndArchivesAreRefused)
{
    const auto maxRaw = static_cast<std::size_t> (maxRawImageBytes);
    // Lies inside the cache folder, so it is deleted together with it before the next case.
    const auto elsewhere = cache.getFile().getChildFile ("elsewhere");

    const auto zipWithoutEntries = Bytes { 0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };

    // Each case sets up product 21's (or another product's) service and folder; none may end with a
    // stream or an archive kept.
    const struct
    {
        const char* label;
        std::uint16_t productId;
        std::function<Bytes()> archive;
        // Runs after the files are published and before the source exists. A failed ASSERT in here
        // leaves the lambda alone: the test is marked as failed, but the case goes on.
        std::function<void (FirmwareDownloadTest&)> prepare;
        // Giving a folder to another user takes root rights, so that case is left out for an
        // ordinary user.
        bool skipUnlessRoot = false;
    } cases[] = {
        { "a link in place of the folder", 21, [] { return rawImage (4096, 12); },
          [elsewhere] (FirmwareDownloadTest& t) {
              ASSERT_TRUE (elsewhere.createDirectory());
              // getDownloadFolder creates the folder and those above it. Deleting just the last
              // one leaves a valid place for the link.
              ASSERT_TRUE (FirmwareDataOTA::getDownloadFolder (21).deleteRecursively());
              ASSERT_TRUE (elsewhere.createSymbolicLink (t.downloadFolder (21), true));
          } },
        { "a folder that others may write to", 21, [] { return rawImage (4096, 13); },
          [] (FirmwareDownloadTest& t) {
              // The folder must exist before its mode can be changed, and this call creates it.
              ASSERT_NE (FirmwareDataOTA::getDownloadFolder (21), juce::File());
              ASSERT_EQ (::chmod (t.downloadFolder (21).getFullPathName().toRawUTF8(), 0777), 0);
          } },
        { "another user's folder", 21, [] { return rawImage (4096, 14); },
          [] (FirmwareDownloadTest& t) {
              ASSERT_NE (FirmwareDataOTA::getDownloadFolder (21), juce::File());
              ASSERT_EQ (::chown (t.downloadFolder (21).getFullPathName().toRawUTF8(), 65534, 65534), 0);
          },
          true },
        { "a file in place of the folder", 21, [] { return rawImage (4096, 15); },
          [] (FirmwareDownloadTest& t) {
              // As with the link, the folders above stay and a plain file takes the place of the
              // last one.
              ASSERT_TRUE (FirmwareDataOTA::getDownloadFolder (21).deleteRecursively());
              ASSERT_TRUE (t.downloadFolder (21).replaceWithText ("not a folder"));
          } },
        { "an archive announced past its bound", 21, [maxRaw] { return rawImage (maxRaw + 1, 16); }, nullptr },
        { "an archive past its bound without a length", 21, [] { return rawImage (4096, 17); },
          [] (FirmwareDownloadTest& t) { t.server.serveZeros ("/fw/21/archive.bin", maxRawImageBytes + 1, false); } },
        { "an archive cut short", 21, [] { return rawImage (4096, 18); },
          [] (FirmwareDownloadTest& t) { t.server.serveShortBody ("/fw/21/archive.bin"); } },
        { "a raw image of 37 bytes", 21, [] { return rawImage (37, 20); }, nullptr },
        { "a raw image that is a ZIP", 21, [] { return withHead (rawImage (4096, 21), { 0x50, 0x4B, 0x03, 0x04 }); }, nullptr },
        { "a raw image that is gzip", 21, [] { return withHead (rawImage (4096, 22), { 0x1F, 0x8B }); }, nullptr },
        { "a raw image of erased flash", 21, [] { return Bytes (4096, 0xFF); }, nullptr },
        { "a kit's ZIP without entries", 41, [zipWithoutEntries] { return zipWithoutEntries; }, nullptr },
        { "a kit's archive that is a raw image", 41, [] { return rawImage (4096, 23); }, nullptr },
        { "a console file that is no gzip", 85, [] { return rawImage (4096, 24); }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        if (c.skipUnlessRoot && ::geteuid() != 0)
            continue;

        // Removes links, changed folders and kept archives of the previous case. The path stays
        // the same, so the cache variable set in SetUp still points to it.
        cache.getFile().deleteRecursively();
        cache.getFile().createDirectory();
        // Clears special answers such as serveZeros, which a previous case may have set for the
        // same address.
        server.serveAllFiles();

        const auto folder = "fw/" + juce::String (c.productId) + "/";
        const auto archive = publish (folder + "archive.bin", c.archive());
        // The digest is that of the published file. Where the server sends that file unchanged, a
        // refusal therefore comes from the folder or the archive's content and not from a wrong
        // digest.
        const auto digest = publishText (folder + "archive.md5", md5sumOf (folder + "archive.bin"));
        // Each product is looked up under its own manifest key, and product 85 needs the system
        // image properties. An entry under another key would not be found, and the case would pass
        // without testing anything.
        const auto manifest = c.productId == 21   ? manifestText ({ { "lornicmini-manifest", "main-version", false, "9.0.0", archive, digest } })
                              : c.productId == 41 ? manifestText ({ { "penrik2_5-manifest", "main-version", false, "9.0.0", archive, digest } })
                                                  : manifestText ({ { "brozel-manifest", "main-version", true, "9.0.0", archive, digest } });
        if (c.prepare)
            c.prepare (*this);

        Probe probe (manifest, clock);
        probe.source.requestFirmware (device (c.productId), false);
        ASSERT_TRUE (probe.runJob());

        EXPECT_EQ (probe.finished, 1);
        // No stream also means that the built-in image does not stand in for a refused download.
        EXPECT_EQ (probe.source.takeFirmwareStream (device (c.productId)), nullptr);
        EXPECT_FALSE (keptArchive (c.productId).existsAsFile());
        // Nothing may be written through the link into the folder it points to.
        EXPECT_FALSE (elsewhere.getChildFile ("archive.md5").exists());
        server.getRoot().getChildFile ("fw").deleteRecursively();
    }
}

TEST_F (FirmwareDownloadTest, ASelfSignedServiceGivesNothing)
{
    testsupport::LocalHttpServer tls (testsupport::LocalHttpServer::Transport::selfSignedTls);
    ASSERT_TRUE (tls.isRunning());
    // Replaces the host set in SetUp for this test; TearDown clears the override again.
    setUpdateHostOverride ("https", tls.getHost());

    const auto archive = rawImage (4096, 25);
    tls.getRoot().getChildFile ("talmir-devices-manifest.json").replaceWithText ("{}");
    tls.getRoot().getChildFile ("archive.bin").replaceWithData (archive.data(), archive.size());
    // The digest is right and all files are in place, so the certificate is the one thing that can
    // stop the download.
    tls.getRoot().getChildFile ("archive.md5").replaceWithText (juce::MD5 (archive.data(), archive.size()).toHexString());

    // The server has "{}" at this path, so an empty result means that the transfer was refused.
    EXPECT_EQ (downloadManifest (Consts::devicesManifestPath), "");

    Probe probe (manifestText ({ { "lornicmini-manifest", "main-version", false, "9.0.0", tls.getHost() + "/archive.bin",
                                   tls.getHost() + "/archive.md5" } }),
                 clock);
    probe.source.updateDownloadUrls (21);
    EXPECT_TRUE (probe.source.getDigestAddress().startsWith ("https://"));
    probe.source.requestFirmware (device (21), false);
    // A failed handshake still ends the job and is announced like any other failure.
    ASSERT_TRUE (probe.runJob());
    EXPECT_EQ (probe.source.takeFirmwareStream (device (21)), nullptr);
    EXPECT_TRUE (tls.getRequestedPaths().isEmpty());   // no request got past the handshake
}

//==============================================================================
// The worker thread steps the job while the message thread requests, restarts and takes.
TEST_F (FirmwareDownloadTest, RequestsRestartsAndTakesOnTwoThreads)
{
    const auto first = publish ("fw/21/archive.bin", rawImage (20000, 26));
    const auto second = publish ("fw/26/archive.bin", rawImage (30000, 27));
    const auto manifest = manifestText (
        { { "lornicmini-manifest", "main-version", false, "9.0.0", first, publishText ("fw/21/archive.md5", md5sumOf ("fw/21/archive.bin")) },
          { "quarn-manifest", "main-version", false, "9.0.0", second, publishText ("fw/26/archive.md5", md5sumOf ("fw/26/archive.bin")) } });

    // Declared outside the block because the callback refers to it for as long as the source
    // lives.
    int finished = 0;
    {
        // No stepped clock is passed and no argument turns off the source's own thread, unlike in
        // Probe.
        FirmwareDataOTA source (true, manifest, {}, {}, false, false);
        source.downloadFinished.connect ([&finished] { ++finished; });

        for (int round = 0; round < 12; ++round)
        {
            // Even rounds ask for 21 and odd ones for 26, so the last round, 11, asks for 26.
            const std::uint16_t productId = round % 2 == 0 ? 21 : 26;
            source.requestFirmware (device (productId), false);
            // The wait varies from round to round (0, 7, 14 up to 56, then 3, 10 and 17 ms), so
            // the next request meets the job at different points.
            testsupport::runMessageLoopFor (round * 7 % 60);
            // Whether a stream is ready by now depends on timing, so the result is dropped
            // unchecked.
            source.takePreparedStream (device (productId));
        }

        // The job's state is read from this thread while the worker changes it; the announcement
        // may come after the idle state, so it has a wait of its own.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&source] { return source.getJobState() == 0; }, 60000));
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&finished] { return finished > 0; }, 10000));
        EXPECT_NE (source.takePreparedStream (device (26)), nullptr);   // the last request's archive
    }
    // How many jobs end before the next request replaces them depends on timing, so one finish is
    // the most that can be required.
    EXPECT_GE (finished, 1);
}
