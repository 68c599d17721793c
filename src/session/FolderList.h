#pragma once

#include <juce_events/juce_events.h>

/** The sub-folders of one folder, listed on a time-slice thread and guarded by the list's own lock;
    a change message tells the message thread when a scan has finished. Stands where a file browser's
    directory list would, without the user interface library. */
class FolderList : public juce::ChangeBroadcaster, private juce::TimeSliceClient
{
public:
    explicit FolderList (juce::TimeSliceThread& thread);
    ~FolderList() override;

    /** Lists this folder from now on; starts a scan. Message thread. */
    void setDirectory (const juce::File& folder);
    /** Scans the folder again. Message thread. */
    void refresh();

    const juce::CriticalSection& getLock() const noexcept { return lock; }
    /** Under getLock(). */
    int getNumFiles() const { return folders.size(); }
    /** Under getLock(); an empty file out of range. */
    juce::File getFile (int index) const { return folders[index]; }
    /** The last scan has finished. Any thread. */
    bool isIdle() const noexcept { return ! scanning.load(); }

private:
    int useTimeSlice() override;

    juce::TimeSliceThread& thread;
    juce::CriticalSection lock;       // folders and directory
    juce::File directory;
    juce::Array<juce::File> folders;
    std::atomic<bool> scanning { false };

    JUCE_DECLARE_NON_COPYABLE (FolderList)
};
