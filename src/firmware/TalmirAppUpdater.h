#pragma once

#include <firmware/catalogue/FirmwareVersion.h>

#include <juce_events/juce_events.h>

/** The application updater: reads the release listed in the general manifest and compares it with the
    running version. The download and install job runs on its worker thread once an update exists.
    Message thread, apart from the worker. */
class TalmirAppUpdater
{
public:
    /** manifestText: the general manifest (may be empty); applicationKey: this application's entry. */
    TalmirAppUpdater (const juce::String& manifestText, const juce::String& applicationKey);
    virtual ~TalmirAppUpdater();

    /** False while no version was read; otherwise whether the running version is at least the
        manifest's. */
    bool isUpToDate() const;

    /** Computes the installer address from the manifest. */
    void updateDownloadUrl();

    /** Starts the worker thread at normal priority. */
    void startWorkerThread();

    bool isWorkerThreadRunning() const { return workerThread.isThreadRunning(); }

    /** The release the manifest lists; 0.0.0 when none was read. */
    FirmwareVersion getManifestVersion() const noexcept { return manifestVersion; }

    /** Where the installer is downloaded from, once updateDownloadUrl has run. */
    juce::String getInstallerAddress() const { return installerAddress; }

    /** The running application's version text. */
    static constexpr const char* runningVersion = "1.3.47";

    bool updateAvailable = false;   // set by start-up from isUpToDate

private:
    juce::var findChannelEntry() const;

    juce::String manifestText;
    juce::String applicationKey;
    FirmwareVersion manifestVersion;
    juce::String installerAddress;
    juce::TimeSliceThread workerThread { "App Update Thread" };

    JUCE_DECLARE_NON_COPYABLE (TalmirAppUpdater)
};
