#include "TalmirAppUpdater.h"

#include <firmware/catalogue/FileDownloadTask.h>
#include <firmware/catalogue/ManifestDownload.h>
#include <platform/desktop/FileManager.h>
#include <sync/BoundedJson.h>
#include <sync/ThreadStop.h>

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>

namespace
{
juce::var child (const juce::var& node, const juce::String& key)
{
    // An identifier is never made from an empty key; a missing key reads as nothing.
    if (key.isEmpty() || ! node.isObject())
        return {};
    return node.getProperty (juce::Identifier (key), {});
}

bool isSha256Text (const juce::String& text)
{
    return text.length() == 64 && text.containsOnly ("0123456789abcdefABCDEF");
}

// The file's SHA-256 digest in lower case; empty when it cannot be read.
juce::String sha256Of (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::BufferedInputStream buffered (&in, 1 << 16, false);
    return juce::SHA256 (buffered).toHexString();
}
} // namespace

TalmirAppUpdater::TalmirAppUpdater (const juce::String& text, const juce::String& key, platform::clock::Clock* jobClock)
    : manifestText (text), applicationKey (key), clock (platform::clock::Clock::orSystem (jobClock))
{
    lastActivity = clock.nowMs();
    readManifestVersion();
    cancelRequested.connect (&TalmirAppUpdater::cancel, this);
    self = this;
}

TalmirAppUpdater::~TalmirAppUpdater()
{
    stopWorker();
    task.reset();
}

void TalmirAppUpdater::stopWorker()
{
    workerThread.removeAllClients();
    stopThreadAndWait (workerThread);
}

juce::File TalmirAppUpdater::desktopFolder()
{
    return platform::desktop::getUserDesktopFolder();
}

//==============================================================================
juce::var TalmirAppUpdater::findChannelEntry() const
{
    if (manifestText.isEmpty())
        return {};

    // The manifest comes from outside: nesting past the bound counts as no manifest.
    juce::var parsed;
    if (! parseBoundedJson (manifestText, parsed))
        return {};

    const auto& channel = betaChannel ? (closedBetaChannel ? closedBetaChannelKey : betaChannelKey) : mainChannelKey;
    return child (child (child (parsed, applicationKey), platformKey), channel);
}

void TalmirAppUpdater::readManifestVersion()
{
    manifestVersion = FirmwareVersion::fromString (child (findChannelEntry(), versionKey).toString());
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
    if (! entry.isObject())
        return;

    const auto address = child (entry, addressKey);
    installerAddress = address.isString() && address.toString().isNotEmpty() ? makeUpdateAddress (address.toString()) : juce::String();

    const auto digest = child (entry, digestKey);
    packageDigest = digest.isString() && isSha256Text (digest.toString()) ? digest.toString().toLowerCase() : juce::String();
}

void TalmirAppUpdater::startWorkerThread()
{
    workerThread.startThread (juce::Thread::Priority::normal);
}

//==============================================================================
void TalmirAppUpdater::start()
{
    // Only the message thread leaves idle, so nothing else moves the state between the test and
    // the store; the time is set first, so that the first step never measures from an older one.
    if (state.load() != idle)
        return;

    lastActivity = clock.nowMs();
    progress.set (0.0);

    juce::MessageManager::callAsync ([target = self] {
        if (auto* updater = target.get())
            updater->installStarted();
    });

    state.store (startDownload);
    workerThread.addTimeSliceClient (this);
}

void TalmirAppUpdater::cancel()
{
    // A job that is ending or not running has nothing left to cancel.
    auto seen = state.load();
    while (seen >= startDownload && seen <= showInstaller && ! state.compare_exchange_weak (seen, cancelling))
    {
    }
}

int TalmirAppUpdater::useTimeSlice()
{
    const int seen = state.load();
    if (seen == idle)
        return stepIntervalMs;

    if (seen == failed || seen == done)
    {
        finishJob (seen == done ? endOutcome : Outcome::failed);
        return stepIntervalMs;
    }

    const bool running = seen != cancelling;
    const bool expired = platform::clock::Clock::elapsedMs (lastActivity.load(), clock.nowMs()) >= jobTimeLimitMs;
    const int next = running && expired ? static_cast<int> (failed) : runStep (seen);

    if (next != seen)
        commit (seen, next);

    return stepIntervalMs;
}

int TalmirAppUpdater::runStep (int seen)
{
    switch (seen)
    {
        case startDownload:
        {
            lastActivity = clock.nowMs();
            lastPostedProgress = std::nan ("");
            postProgress (0.0);
            task.reset();
            installerWritten = false;

            if (! platform::desktop::makeUserDesktopFolder())
                return failed;

            const auto file = getDownloadFile();
            if (file.existsAsFile())
                file.deleteFile();

            // Without its digest a package could not be checked: it is not fetched.
            if (installerAddress.isEmpty() || packageDigest.isEmpty())
                return failed;

            // A file that could not be deleted is taken as downloaded: the check decides about it.
            if (file.exists())
                return downloaded;

            task = std::make_unique<FileDownloadTask> (juce::URL (installerAddress), file, maxPackageBytes);
            return downloading;
        }

        case downloading:
        {
            if (task == nullptr)
                return failed;

            // Finished is read before the error, which the download sets first.
            if (task->isFinished())
                return task->hadError() ? static_cast<int> (failed) : static_cast<int> (downloaded);

            const auto announced = task->getTotalLength();
            postProgress (announced > 0 ? static_cast<double> (task->getLengthDownloaded()) / static_cast<double> (announced) : -1.0);
            return downloading;
        }

        case downloaded:
            return checkDownload();

        case unpack:
        {
            lastActivity = clock.nowMs();
            postProgress (-1.0);
            if (! unpackDownload())
                return failed;

            installerWritten = true;
            return getInstallerFile().existsAsFile() ? static_cast<int> (showInstaller) : static_cast<int> (failed);
        }

        case showInstaller:
        {
            postProgress (-1.0);
            const auto installer = getInstallerFile();
            if (! installer.existsAsFile())
                return failed;

            // The package is shown for the user to install, never run. Whether a file manager came
            // up is the desktop's affair: the checked package is on the desktop either way.
            if (! platform::desktop::showFolderInFileManager (installer.getParentDirectory()))
                juce::Logger::writeToLog ("Application update: no file manager answered for " + installer.getParentDirectory().getFullPathName()
                                          + "; the package is " + installer.getFullPathName());
            return done;
        }

        case cancelling:
        {
            postProgress (-1.0);
            // Dropping the download ends it; it deletes its partial file itself.
            task.reset();

            bool gone = true;
            const auto removeFile = [&gone] (const juce::File& file) {
                if (file.existsAsFile())
                    gone = file.deleteFile() && gone;
            };

            const auto download = getDownloadFile();
            removeFile (download);

            // An installer file this job did not write may be the user's own.
            if (installerWritten)
                if (const auto installer = getInstallerFile(); installer != download)
                    removeFile (installer);

            return gone ? static_cast<int> (done) : static_cast<int> (failed);
        }

        default:
            return failed;
    }
}

int TalmirAppUpdater::checkDownload()
{
    lastActivity = clock.nowMs();
    task.reset();
    postProgress (1.0);

    const auto file = getDownloadFile();
    if (! file.existsAsFile())
        return failed;

    postProgress (-1.0);
    if (file.getSize() > maxPackageBytes || sha256Of (file) != packageDigest)
    {
        file.deleteFile();
        return failed;
    }

    return stateAfterDownload();
}

void TalmirAppUpdater::commit (int seen, int next)
{
    // A cancel that came during the step wins: the next step finds it.
    auto expected = seen;
    if (! state.compare_exchange_strong (expected, next))
        return;

    if (next == done)
        endOutcome = seen == cancelling ? Outcome::cancelled : Outcome::downloaded;
}

void TalmirAppUpdater::finishJob (Outcome outcome)
{
    workerThread.removeTimeSliceClient (this);
    lastActivity = clock.nowMs();
    task.reset();

    // A package that failed (or was left half-way) does not stay on the desktop for the user to take.
    if (outcome == Outcome::failed)
        if (const auto file = getDownloadFile(); file.existsAsFile())
            file.deleteFile();

    state.store (idle);

    juce::MessageManager::callAsync ([target = self, outcome] {
        if (auto* updater = target.get())
            updater->installFinished (outcome);
    });
}

void TalmirAppUpdater::postProgress (double value)
{
    if (value == lastPostedProgress)
        return;

    lastPostedProgress = value;
    juce::MessageManager::callAsync ([target = self, value] {
        if (auto* updater = target.get())
            updater->progress.set (value);
    });
}
