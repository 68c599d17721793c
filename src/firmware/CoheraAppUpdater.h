#pragma once

#include "TalmirAppUpdater.h"

/** This program's updater: its entry in the general manifest is "talmir-cohera-manifest", its package
    the Debian package "CoheraInstaller.deb" on the user's desktop, which is shown once it is checked.
    Construction decides whether an update is offered: when the manifest lists a newer release, the
    package's address and digest are read and the worker thread starts; the download waits for start. */
class CoheraAppUpdater : public TalmirAppUpdater
{
public:
    /** clock null: the system's. With startWorker false the worker thread is never started and the
        owner steps the job itself by calling useTimeSlice (tests). */
    explicit CoheraAppUpdater (const juce::String& manifestText, platform::clock::Clock* clock = nullptr, bool startWorker = true);
    ~CoheraAppUpdater() override;

    /** The desktop + "CoheraInstaller.deb". */
    juce::File getDownloadFile() const override;
    /** The download file: the package itself is shown. */
    juce::File getInstallerFile() const override;

    static constexpr const char* manifestKey = "talmir-cohera-manifest";
    static constexpr const char* packageFileName = "CoheraInstaller.deb";

protected:
    int stateAfterDownload() const override { return showInstaller; }
};
