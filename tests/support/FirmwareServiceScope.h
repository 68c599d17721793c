#pragma once

#include "LocalHttpServer.h"

#include <firmware/catalogue/ManifestDownload.h>

#include <juce_cryptography/juce_cryptography.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{
/** The update service of the firmware updaters' tests: a local HTTP server that the program's update
    addresses point at while the scope lives, and a cache folder of the process's own
    ($XDG_CACHE_HOME), so downloads never reach the user's. publishFirmware serves a product's
    firmware archive and digest and gives the general manifest's text that lists them; hand that text
    to a FirmwareDataOTA made online. Header-only: its users link the firmware catalogue. */
class FirmwareServiceScope
{
public:
    using Bytes = std::vector<std::uint8_t>;

    FirmwareServiceScope()
    {
        setUpdateHostOverride ("http", server.getHost());
        cache.getFile().createDirectory();
        if (const char* before = std::getenv ("XDG_CACHE_HOME"))
            savedCache = std::string (before);
        ::setenv ("XDG_CACHE_HOME", cache.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~FirmwareServiceScope()
    {
        if (savedCache)
            ::setenv ("XDG_CACHE_HOME", savedCache->c_str(), 1);
        else
            ::unsetenv ("XDG_CACHE_HOME");
        setUpdateHostOverride ("http", "");
        cache.getFile().setReadOnly (false, true);
        cache.getFile().deleteRecursively();
    }

    FirmwareServiceScope (const FirmwareServiceScope&) = delete;
    FirmwareServiceScope& operator= (const FirmwareServiceScope&) = delete;

    bool isRunning() const noexcept { return server.isRunning(); }
    LocalHttpServer& getServer() noexcept { return server; }

    /** The served path of a product's archive ("/fw/<productKey>/archive.bin"). */
    static juce::String archivePath (const juce::String& productKey) { return "/fw/" + productKey + "/archive.bin"; }

    /** Serves archive and its digest (the archive's MD5, or digestText) for the product under
        productKey on channel; returns a general manifest that lists them with version. */
    juce::String publishFirmware (const juce::String& productKey, const juce::String& channel, const juce::String& version,
                                  const Bytes& archive, std::optional<juce::String> digestText = std::nullopt)
    {
        const auto archiveName = archivePath (productKey).substring (1);
        const auto digestName = "fw/" + productKey + "/archive.md5";
        publish (archiveName, archive.data(), archive.size());
        const auto digest = digestText.value_or (juce::MD5 (archive.data(), archive.size()).toHexString() + "\n").toStdString();
        publish (digestName, digest.data(), digest.size());

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("update-version", version);
        entry->setProperty ("firmware-URL", server.getHost() + "/" + archiveName);
        entry->setProperty ("firmware-md5", server.getHost() + "/" + digestName);
        auto* product = new juce::DynamicObject();
        product->setProperty (channel, juce::var (entry));
        auto* root = new juce::DynamicObject();
        root->setProperty (productKey, juce::var (product));
        return juce::JSON::toString (juce::var (root));
    }

private:
    void publish (const juce::String& name, const void* data, std::size_t size)
    {
        const auto file = server.getRoot().getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (data, size);
    }

    LocalHttpServer server;
    juce::TemporaryFile cache;
    std::optional<std::string> savedCache;
};
} // namespace testsupport
