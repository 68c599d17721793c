/*
 * Runs downloadManifest against a local HTTP server and checks that anything but a complete,
 * acceptable body comes back as an empty string.
 */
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

    // The override outlives a test object, so it must not keep pointing at a server that is gone.
    void TearDown() override { setUpdateHostOverride ("http", ""); }

    testsupport::LocalHttpServer server;
};
} // namespace

TEST_F (ManifestDownloadTest, BodyOnlyOnStatus200)
{
    ASSERT_TRUE (server.getRoot().getChildFile ("manifest.json").replaceWithText ("{\"a\": 1}"));

    EXPECT_EQ (downloadManifest ("/manifest.json"), "{\"a\": 1}");
    EXPECT_EQ (downloadManifest ("/missing.json"), "");
    // The exact list also shows that a failed request is not repeated.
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
    // 0xC3 opens a two-byte UTF-8 sequence, but the quote after it cannot continue one.
    const char body[] = "{\"a\": \"\xc3\"}";
    ASSERT_TRUE (server.getRoot().getChildFile ("broken.json").replaceWithData (body, sizeof (body) - 1));

    EXPECT_EQ (downloadManifest ("/broken.json"), "");
}

TEST_F (ManifestDownloadTest, ServerDownFailsWithinTheTimeOut)
{
    // Stopped only after SetUp, so the override still names its address.
    server.stop();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    EXPECT_EQ (downloadManifest ("/manifest.json"), "");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0);
}

// Sets the empty host itself and so does not depend on test order.
TEST (ManifestDownload, EmptyHostFetchesNothing)
{
    setUpdateHostOverride ("http", "");
    EXPECT_EQ (getUpdateHost(), "");
    EXPECT_EQ (downloadManifest ("/manifest.json"), "");
}
