#include "TalmirAppUpdater.h"

#include <sync/ThreadStop.h>

#include <sync/StringConstants.h>

namespace
{
/** "a.b.c" into its three bytes; missing or unreadable parts count 0. */
FirmwareVersion parseVersion (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text.trim(), ".", "");
    auto part = [&parts] (int i) { return static_cast<std::uint8_t> (juce::jlimit (0, 255, parts[i].getIntValue())); };
    return { part (0), part (1), part (2) };
}
} // namespace

TalmirAppUpdater::TalmirAppUpdater (const juce::String& text, const juce::String& key)
    : manifestText (text), applicationKey (key)
{
    manifestVersion = parseVersion (findChannelEntry()["update-version"].toString());
}

TalmirAppUpdater::~TalmirAppUpdater()
{
    stopThreadAndWait (workerThread);
}

juce::var TalmirAppUpdater::findChannelEntry() const
{
    if (manifestText.isEmpty())
        return {};

    juce::var parsed;
    if (juce::JSON::parse (manifestText, parsed).failed())
        return {};

    return parsed[juce::Identifier (applicationKey)]["windows"]["main-version"];
}

bool TalmirAppUpdater::isUpToDate() const
{
    if (manifestVersion == FirmwareVersion {})
        return false;

    return parseVersion (runningVersion) >= manifestVersion;
}

void TalmirAppUpdater::updateDownloadUrl()
{
    const auto entry = findChannelEntry();
    if (entry.isObject())
        installerAddress = Consts::httpPrefix + entry["download-URL"].toString();
}

void TalmirAppUpdater::startWorkerThread()
{
    workerThread.startThread (juce::Thread::Priority::normal);
}
