#include <firmware/CoheraAppUpdater.h>
#include <firmware/catalogue/ManifestDownload.h>

#include <support/LocalHttpServer.h>

#include <gtest/gtest.h>

namespace
{
/** The update host points at a local server while a test runs. */
class ManifestDownloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        setUpdateHostOverride ("http", server.getHost());
    }

    void TearDown() override { setUpdateHostOverride ("http", ""); }

    testsupport::LocalHttpServer server;
};
} // namespace

TEST_F (ManifestDownloadTest, BodyOnlyOnStatus200)
{
    ASSERT_TRUE (server.getRoot().getChildFile ("manifest.json").replaceWithText ("{\"a\": 1}"));

    EXPECT_EQ (downloadManifest ("/manifest.json"), "{\"a\": 1}");
    EXPECT_EQ (downloadManifest ("/missing.json"), "");
    EXPECT_EQ (server.getRequestedPaths(), juce::StringArray ({ "/manifest.json", "/missing.json" }));
}

TEST_F (ManifestDownloadTest, OversizedBodyIsRefused)
{
    juce::MemoryBlock big (static_cast<size_t> (maxManifestBytes) + 1, true);
    ASSERT_TRUE (server.getRoot().getChildFile ("big.json").replaceWithData (big.getData(), big.getSize()));

    EXPECT_EQ (downloadManifest ("/big.json"), "");
}

TEST_F (ManifestDownloadTest, ABodyThatIsNoTextIsRefused)
{
    const char body[] = "{\"a\": \"\xc3\"}";
    ASSERT_TRUE (server.getRoot().getChildFile ("broken.json").replaceWithData (body, sizeof (body) - 1));

    EXPECT_EQ (downloadManifest ("/broken.json"), "");
}

TEST_F (ManifestDownloadTest, ServerDownFailsWithinTheTimeOut)
{
    server.stop();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    EXPECT_EQ (downloadManifest ("/manifest.json"), "");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0);
}

TEST (ManifestDownload, EmptyHostFetchesNothing)
{
    setUpdateHostOverride ("http", "");
    EXPECT_EQ (getUpdateHost(), "");
    EXPECT_EQ (downloadManifest ("/manifest.json"), "");
}

TEST (AppUpdater, ReadsTheReleaseOfTheMainChannel)
{
    auto manifest = [] (const char* version) {
        return juce::String ("{\"talmir-cohera-manifest\": {\"windows\": {\"main-version\": {\"update-version\": \"") + version
               + "\", \"download-URL\": \"example.invalid/CoheraInstaller.msi\"}, \"beta-version\": {\"update-version\": \"9.9.9\"}}}}";
    };

    const struct
    {
        const char* label;
        juce::String text;
        FirmwareVersion version;
        bool upToDate;
    } cases[] = {
        { "newer release", manifest ("1.3.48"), { 1, 3, 48 }, false },
        { "same release", manifest ("1.3.47"), { 1, 3, 47 }, true },
        { "older release", manifest ("1.2.99"), { 1, 2, 99 }, true },
        { "no manifest", "", {}, false },
        { "not JSON", "{oops", {}, false },
        { "no entry", "{\"other\": 1}", {}, false },
        { "a release of two parts", manifest ("1.4"), {}, false },
        // 2 MiB of nesting overflowed the parser's stack; now it counts as no manifest.
        { "nested past the bound", juce::String::repeatedString ("[", 2 << 20) + juce::String::repeatedString ("]", 2 << 20), {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        CoheraAppUpdater updater (c.text, "talmir-cohera-manifest");
        EXPECT_EQ (updater.getManifestVersion(), c.version);
        EXPECT_EQ (updater.isUpToDate(), c.upToDate);
    }

    // The installer comes from the service's scheme, https unless a test says otherwise.
    setUpdateHostOverride ("https", "");
    CoheraAppUpdater updater (manifest ("1.3.48"), "talmir-cohera-manifest");
    updater.updateDownloadUrl();
    EXPECT_EQ (updater.getInstallerAddress(), "https://example.invalid/CoheraInstaller.msi");
    setUpdateHostOverride ("http", "");
    updater.startWorkerThread();
    EXPECT_TRUE (updater.isWorkerThreadRunning());
}
