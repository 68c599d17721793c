#include "TalmirAppUpdater.h"

#include <firmware/catalogue/ManifestDownload.h>
#include <sync/BoundedJson.h>
#include <sync/StringConstants.h>
#include <sync/ThreadStop.h>

TalmirAppUpdater::TalmirAppUpdater (const juce::String& text, const juce::String& key)
    : manifestText (text), applicationKey (key)
{
    manifestVersion = FirmwareVersion::fromString (findChannelEntry()[juce::Identifier (Consts::updateVersionKey)].toString());
}

TalmirAppUpdater::~TalmirAppUpdater()
{
    stopThreadAndWait (workerThread);
}

juce::var TalmirAppUpdater::findChannelEntry() const
{
    if (manifestText.isEmpty())
        return {};

    // The manifest comes from outside: nesting past the bound counts as no manifest.
    juce::var parsed;
    if (! parseBoundedJson (manifestText, parsed))
        return {};

    return parsed[juce::Identifier (applicationKey)]["windows"][juce::Identifier (Consts::mainVersionKey)];
}

bool TalmirAppUpdater::isUpToDate() const
{
    if (manifestVersion == FirmwareVersion {})
        return false;

    return FirmwareVersion::fromString (runningVersion) >= manifestVersion;
}

void TalmirAppUpdater::updateDownloadUrl()
{
    const auto entry = findChannelEntry();
    if (entry.isObject())
        installerAddress = makeUpdateAddress (entry["download-URL"].toString());
}

void TalmirAppUpdater::startWorkerThread()
{
    workerThread.startThread (juce::Thread::Priority::normal);
}
