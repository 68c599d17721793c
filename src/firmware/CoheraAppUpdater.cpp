/*
 * Offers a newer release listed in the manifest, which a worker thread fetches to the desktop.
 */
#include "CoheraAppUpdater.h"

CoheraAppUpdater::CoheraAppUpdater (const juce::String& text, platform::clock::Clock* jobClock, bool startWorker)
    : TalmirAppUpdater (text, manifestKey, jobClock)
{
    updateAvailable = ! isUpToDate();
    if (! updateAvailable)
        return;

    updateDownloadUrl();
    if (startWorker)
        startWorkerThread();
}

CoheraAppUpdater::~CoheraAppUpdater()
{
    // Stopped here, not left to the base: its destructor runs after this class's overrides are
    // gone.
    stopWorker();
}

juce::File CoheraAppUpdater::getDownloadFile() const
{
    return desktopFolder().getChildFile (packageFileName);
}

juce::File CoheraAppUpdater::getInstallerFile() const
{
    return getDownloadFile();
}
