#include "FolderList.h"

FolderList::FolderList (juce::TimeSliceThread& t) : thread (t)
{
}

FolderList::~FolderList()
{
    thread.removeTimeSliceClient (this);
}

void FolderList::setDirectory (const juce::File& folder)
{
    {
        const juce::ScopedLock sl (lock);
        directory = folder;
        folders.clear();
    }
    refresh();
}

void FolderList::refresh()
{
    scanning = true;
    thread.addTimeSliceClient (this);
}

int FolderList::useTimeSlice()
{
    juce::File folder;
    {
        const juce::ScopedLock sl (lock);
        folder = directory;
    }

    juce::Array<juce::File> found;
    if (folder != juce::File() && folder.isDirectory())
        found = folder.findChildFiles (juce::File::findDirectories, false);

    found.sort();
    {
        const juce::ScopedLock sl (lock);
        if (folder == directory)
            folders.swapWith (found);
    }

    // The change is posted before the scan counts as finished: whoever waits for idle finds it queued.
    sendChangeMessage();
    scanning = false;
    return -1;   // done until the next refresh
}
