#pragma once

#include "FolderList.h"

#include <platform/trash/Trash.h>
#include <sigslot/signal.hpp>
#include <sync/Property_Base.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <vector>

/** The model of the recordings page: one entry per take folder of the recordings folder, newest
    first, read from each folder's "Meta.xml" (made on the first scan for a folder without one), with
    the selected entry and renaming, recolouring and deleting. The folder is listed on the time-slice
    thread; everything here runs on the message thread. */
class PodcastsContent : private juce::ChangeListener
{
public:
    /** One recording. */
    struct Item
    {
        juce::uint32 uid = 0;
        juce::String name;
        juce::String path;             // the stereo-mix file
        juce::uint32 colour = 0;       // ARGB
        float duration = 0.0f;         // seconds
        bool multichannel = false;     // the folder holds more than one track file
        juce::int64 creation = 0;      // milliseconds since 1970, of the stereo-mix file

        bool operator== (const Item&) const = default;
    };

    /** totalRecordings: the session's count of finished recordings (read only); trash: where deleted
        recordings go. */
    PodcastsContent (const juce::String& folder, juce::TimeSliceThread& thread, juce::AudioFormatManager& formats,
                     const LocalProperty<std::uint32_t>& totalRecordings, Trash& trash);
    ~PodcastsContent() override;

    /** Rebuilds the entries from the folders listed so far. */
    void rescan();
    /** Lists the recordings folder again; when the listing ends, the entries are rebuilt (rescan). */
    void refreshFolder();
    bool setFolder (const juce::String& folder);
    /** Moves the recording's folder to the trash; true when it moved. */
    bool deleteRecording (int index);
    void setRecordingColour (int index, juce::uint32 colour);
    void renameRecording (int index, const juce::String& name);
    juce::StringArray getRecordingFiles (int index) const;
    Item getRecording (int index) const;
    int getNumRecordings() const noexcept { return (int) items.size(); }
    /** The folder list has finished its last scan. */
    bool isScanIdle() const noexcept { return folderList.isIdle(); }

    static constexpr int wholeList = 2147483647;
    static const std::array<juce::uint32, 12> palette;

    sigslot::signal_st<int> itemChanged;    // an entry's index, or wholeList after a rebuild
    LocalProperty<int> selectedIndex { -1 };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    Item makeItem (const juce::File& folder, const juce::File& stereo, juce::uint32 uid);
    bool isInRange (int index) const noexcept { return index >= 0 && index < (int) items.size(); }

    juce::AudioFormatManager& formatManager;
    const LocalProperty<std::uint32_t>& counter;
    Trash& trash;
    FolderList folderList;
    std::vector<Item> items;
    std::vector<juce::File> itemFolders;   // the folder holding each entry's "Meta.xml"
    juce::String folderPath;

    JUCE_DECLARE_NON_COPYABLE (PodcastsContent)
};
