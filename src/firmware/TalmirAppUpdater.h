#pragma once

#include <firmware/catalogue/FirmwareVersion.h>
#include <platform/clock/Clock.h>
#include <sync/Property_Base.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class FileDownloadTask;

/** The application updater: reads the release the general manifest lists for Linux, compares it with
    the running version, and on request downloads the release's package to the user's desktop,
    checks it against the manifest (size bound, SHA-256 digest) and shows it in the file manager. The
    package is never run: the user installs it with the system's package tools.

    The manifest's entry is [application key]["linux"][channel] with "update-version", "download-URL"
    (an address without its scheme, which the update service's scheme completes) and
    "download-sha256" (64 hexadecimal digits).

    The job is a state machine stepped every 500 ms by useTimeSlice on the "App Update Thread"; the
    package itself comes through a FileDownloadTask on a thread of its own. Its states: 0 idle,
    1 start download, 2 downloading, 3 downloaded (checked here), 4 unpack, 5 show the package,
    6 cancel, 7 failed, 8 done. A job has 360,000 ms from its last activity (its start, the end of the
    download, the unpacking), measured on the job's clock.

    Threads: start, cancel and the signals belong to the message thread; useTimeSlice to the worker.
    The state is one atomic: start moves it from idle only, cancel from a running state only, and
    each step moves on by compare-exchange from the state it read, so a cancel that comes during a
    step wins over the step's result. The worker posts progress, installStarted and installFinished
    to the message thread in tasks that hold a weak reference to the updater. */
class TalmirAppUpdater : public juce::TimeSliceClient
{
public:
    using Signal = sigslot::signal_base<sigslot::detail::null_mutex>;

    /** How a job ended. */
    enum class Outcome
    {
        downloaded,   // the checked package is on the desktop and was shown
        failed,       // nothing usable came: no download, a refused package, a time-out
        cancelled     // the user cancelled and the partial files are gone
    };

    /** The job's states. */
    enum State
    {
        idle = 0,
        startDownload = 1,
        downloading = 2,
        downloaded = 3,
        unpack = 4,
        showInstaller = 5,
        cancelling = 6,
        failed = 7,
        done = 8
    };

    /** manifestText: the general manifest (may be empty); applicationKey: this application's entry;
        clock null: the system's. Reads the manifest's version; the worker thread is made, not
        started. */
    TalmirAppUpdater (const juce::String& manifestText, const juce::String& applicationKey, platform::clock::Clock* clock = nullptr);

    /** Takes the job off the worker thread, stops the thread and drops a running download. */
    ~TalmirAppUpdater() override;

    /** The job's progress for the prompt: 0 at the start, the downloaded fraction (0 to 1) while the
        package comes, -1 while its length is unknown, 1 once it is downloaded, and -1 (busy) while it
        is checked and shown and after a cancel. Set on the message thread only. */
    Property_Base<std::recursive_mutex, double> progress { 0.0 };
    Signal installStarted;                                        // posted by start
    Signal cancelRequested;                                       // raise to cancel the job (connected to cancel)
    sigslot::signal_base<sigslot::detail::null_mutex, Outcome> installFinished;   // posted once at each job's end

    bool updateAvailable = false;   // not isUpToDate, as CoheraAppUpdater sets it at construction

    /** manifestVersion := the channel entry's "update-version" read with FirmwareVersion::fromString;
        0.0.0 when the manifest is empty, not valid JSON or has no such text. */
    void readManifestVersion();

    /** False while no version was read; otherwise whether the running version is at least the
        manifest's. */
    bool isUpToDate() const;

    /** Reads the package's address and digest from the manifest's channel entry: the address is the
        service's scheme + "://" + "download-URL", the digest "download-sha256" in lower case when it
        is 64 hexadecimal digits. Either stays empty when the manifest lacks it (or is not valid),
        and then start ends the job as failed. */
    void updateDownloadUrl();

    /** Starts the job (message thread; the prompt posts it): nothing while a job runs. */
    void start();

    /** Cancels a running job (the slot of cancelRequested): nothing when none runs. */
    void cancel();

    /** One step of the job, on the worker thread (or the test that stands in for it); returns the
        wait before the next, always 500 ms. */
    int useTimeSlice() override;

    /** Where the package is downloaded to. */
    virtual juce::File getDownloadFile() const = 0;

    /** The file that is shown once the job succeeds. */
    virtual juce::File getInstallerFile() const = 0;

    /** Starts the worker thread at normal priority (CoheraAppUpdater does when an update exists). */
    void startWorkerThread();
    bool isWorkerThreadRunning() const { return workerThread.isThreadRunning(); }

    /** The release the manifest lists; 0.0.0 when none was read. */
    FirmwareVersion getManifestVersion() const noexcept { return manifestVersion; }
    /** The package's address, once updateDownloadUrl has run. */
    juce::String getInstallerAddress() const { return installerAddress; }
    /** The package's SHA-256 digest in lower case, once updateDownloadUrl has run; empty for none. */
    juce::String getPackageDigest() const { return packageDigest; }
    /** The job's state; any thread. */
    int getState() const noexcept { return state.load(); }

    /** The running application's version text. */
    static constexpr const char* runningVersion = "1.3.47";

    /** The largest package that is downloaded: far above any real one. A download that announces more,
        or grows past it, stops at once. */
    static constexpr std::int64_t maxPackageBytes = std::int64_t { 512 } * 1024 * 1024;

    static constexpr int stepIntervalMs = 500;
    static constexpr std::uint32_t jobTimeLimitMs = 360000;

protected:
    /** The state after a checked download: showInstaller, or unpack for a packed download. */
    virtual int stateAfterDownload() const = 0;

    /** Unpacks the checked download (the unpack state); true when the installer file can be shown. */
    virtual bool unpackDownload() { return false; }

    /** Takes the job off the thread and stops the thread. Each concrete updater calls it first in its
        destructor, so that no step runs while its own parts go. */
    void stopWorker();

    /** The user's desktop folder: getDownloadFile's folder. */
    static juce::File desktopFolder();

private:
    juce::var findChannelEntry() const;
    int runStep (int seen);
    int checkDownload();
    void commit (int seen, int next);
    void finishJob (Outcome outcome);
    void postProgress (double value);

    const juce::String manifestText;
    const juce::String applicationKey;
    FirmwareVersion manifestVersion;

    // The manifest's key texts.
    const juce::String platformKey { "linux" };
    const juce::String mainChannelKey { "main-version" };
    const juce::String betaChannelKey { "beta-version" };
    const juce::String closedBetaChannelKey { "closed-v1-beta-version" };
    const juce::String versionKey { "update-version" };
    const juce::String addressKey { "download-URL" };
    const juce::String digestKey { "download-sha256" };

    bool betaChannel = false, closedBetaChannel = false;   // release channels; nothing sets them

    // Written on the message thread by updateDownloadUrl before a job starts; read by the job's steps.
    juce::String installerAddress;
    juce::String packageDigest;

    platform::clock::Clock& clock;
    std::atomic<int> state { idle };
    std::atomic<std::uint32_t> lastActivity { 0 };   // set by start and by the steps

    juce::TimeSliceThread workerThread { "App Update Thread" };

    // Worker thread only (and the destructor once the worker has stopped).
    std::unique_ptr<FileDownloadTask> task;
    Outcome endOutcome = Outcome::failed;   // how a job that reached done ended
    bool installerWritten = false;          // this job unpacked the installer file
    double lastPostedProgress = 0.0;

    juce::WeakReference<TalmirAppUpdater> self;   // made on the message thread, copied by the worker

    JUCE_DECLARE_WEAK_REFERENCEABLE (TalmirAppUpdater)
    JUCE_DECLARE_NON_COPYABLE (TalmirAppUpdater)
};
