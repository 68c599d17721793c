/*
 * Turns the take folders on disk into a list of recordings and writes edits back to them. A change
 * message from the folder list leads to rescan, which rebuilds items and itemFolders and then
 * emits itemChanged. The two vectors must stay parallel, because one index picks the entry in the
 * first and its folder in the second. Renaming and recolouring change the entry, save it and emit
 * its index, while a deletion asks for a new listing.
 */
#include "PodcastsContent.h"

#include "ExportMetadata.h"
#include "RecordingMetaFile.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <stdlib.h>

const std::array<juce::uint32, 12> PodcastsContent::palette { 0xFFFF0000, 0xFFFF7A00, 0xFFFFB800, 0xFFFAFF00, 0xFF9EFF00, 0xFF00EF18,
                                                              0xFF00FFA3, 0xFF00D1FF, 0xFF0066FF, 0xFF6100FF, 0xFFCC00FF, 0xFFFF00B8 };

namespace
{
// Resolves symbolic links and dot steps on disk; empty when the path does not exist or cannot be
// resolved.
juce::String canonicalPath (const juce::File& file)
{
    char resolved[PATH_MAX] {};
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8 (resolved);
}
} // namespace

PodcastsContent::PodcastsContent (const juce::String& folder, juce::TimeSliceThread& thread, juce::AudioFormatManager& formats,
                                  const LocalProperty<std::uint32_t>& totalRecordings, Trash& trashToUse)
    : formatManager (formats), counter (totalRecordings), trash (trashToUse), folderList (thread), folderPath (folder)
{
    // A relative or empty path becomes a default File, since juce::File expects absolute path
    // text.
    folderList.setDirectory (juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File());
    folderList.addChangeListener (this);
    rescan();
}

PodcastsContent::~PodcastsContent()
{
    // No scan may reach the model while it goes.
    folderList.removeChangeListener (this);
}

void PodcastsContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rescan();
}

// Builds the entry of a folder whose "Meta.xml" is missing or did not load. The name stays empty,
// and without a stereo mix the creation time and duration stay 0.
PodcastsContent::Item PodcastsContent::makeItem (const juce::File& folder, const juce::File& stereo, juce::uint32 uid)
{
    Item item;
    item.uid = uid;
    // The uid wraps round the 12 colours: uid 14 takes entry 2.
    item.colour = palette[uid % palette.size()];
    item.path = stereo.getFullPathName();
    item.creation = stereo.existsAsFile() ? stereo.getCreationTime().toMilliseconds() : 0;
    item.multichannel = folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav") > 1;

    // Checked before a reader is made, so a file that fails keeps duration 0. Otherwise 480000
    // samples at 48000 Hz give 10 seconds.
    const bool readable = stereo.existsAsFile() && isWaveSafeForFrameworkReader (stereo);
    if (std::unique_ptr<juce::AudioFormatReader> reader (readable ? formatManager.createReaderFor (stereo) : nullptr);
        reader != nullptr && reader->sampleRate > 0)
        item.duration = (float) ((double) reader->lengthInSamples / reader->sampleRate);

    return item;
}

void PodcastsContent::rescan()
{
    // The selection is remembered by path, because its index may mean another entry after the
    // rebuild.
    const juce::String selectedPath = isInRange (selectedIndex.get()) ? items[(size_t) selectedIndex.get()].path : juce::String();
    items.clear();
    itemFolders.clear();
    // A local copy: it numbers the new folders of this scan and leaves the session's count alone.
    auto next = counter.get();

    const juce::File root = juce::File::isAbsolutePath (folderPath) ? juce::File (folderPath) : juce::File();
    juce::Array<juce::File> folders;
    {
        // Held only while the list is copied, so the file reads below run without the lock.
        const juce::ScopedLock sl (folderList.getLock());
        for (int i = 0; i < folderList.getNumFiles(); ++i)
            folders.add (folderList.getFile (i));
    }

    std::vector<Item> found;
    std::vector<juce::File> foundFolders;

    for (const auto& listed : folders)
    {
        // Only the name comes from the listing. Resolved under the present root, a name left from
        // an earlier folder drops out unless a folder of that name exists here.
        const auto d = root.getChildFile (listed.getFileName());
        if (root == juce::File() || ! d.isDirectory())
            continue;

        const auto meta = d.getChildFile ("Meta.xml");
        const auto stereo = d.getChildFile (getStereoMixRecordingName() + ".wav");
        if (! meta.existsAsFile() && ! stereo.existsAsFile())
            continue;

        Item item;
        // An entry built here is saved at once, so that a later scan can load it and need not open
        // the audio file.
        if (! meta.existsAsFile() || ! loadRecordingMeta (item, meta.getFullPathName()))
        {
            item = makeItem (d, stereo, next++);
            saveRecordingMeta (item, meta.getFullPathName());
        }

        if (juce::File::isAbsolutePath (item.path) && juce::File (item.path).getFileExtension().equalsIgnoreCase (".mp3"))
            continue;

        found.push_back (item);
        foundFolders.push_back (d);
    }

    // Sorting indices gives both vectors the same order: creation times 10, 30, 20 give 1, 2, 0.
    // The stable sort keeps entries with equal times in listing order.
    std::vector<size_t> order (found.size());
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return found[a].creation > found[b].creation; });

    for (auto i : order)
    {
        items.push_back (found[i]);
        itemFolders.push_back (foundFolders[i]);
    }

    // Done after both vectors are filled, so listeners to the selection find the new entries. A
    // path that is gone selects -1.
    if (selectedPath.isNotEmpty())
    {
        int index = -1;
        for (size_t i = 0; i < items.size() && index < 0; ++i)
            if (items[i].path == selectedPath)
                index = (int) i;
        selectedIndex.set (index);
    }

    itemChanged (wholeList);
}

void PodcastsContent::refreshFolder()
{
    folderList.refresh();
}

bool PodcastsContent::setFolder (const juce::String& folder)
{
    if (folder == folderPath)
        return false;

    // Stored before the new listing starts, so a rescan that follows it uses the new root.
    folderPath = folder;
    folderList.setDirectory (juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File());
    return true;
}

bool PodcastsContent::deleteRecording (int index)
{
    if (! isInRange (index))
        return false;

    // The selection is cleared whichever entry is deleted, and stays cleared when the move fails.
    if (selectedIndex.get() != -1)
        selectedIndex.set (-1);

    // The folder that holds the entry's "Meta.xml", and only when it is a take folder of the
    // recordings folder: the file's own path text may name any folder on disk.
    const auto folder = itemFolders[(size_t) index];
    // Both paths are resolved, so a link counts as the folder it leads to: with the root /a/rec,
    // /a/rec/t1 passes, but a link there to /a/other has the parent /a and is refused.
    const auto canonical = canonicalPath (folder);
    const auto root = juce::File::isAbsolutePath (folderPath) ? canonicalPath (juce::File (folderPath)) : juce::String();
    bool moved = false;

    if (canonical.isNotEmpty() && root.isNotEmpty() && juce::File (canonical).getParentDirectory() == juce::File (root)
        && juce::File (canonical) != juce::File (root))
        moved = trash.moveToTrash (juce::File (canonical));

    folderList.refresh();
    return moved;
}

void PodcastsContent::setRecordingColour (int index, juce::uint32 colour)
{
    if (! isInRange (index))
        return;

    items[(size_t) index].colour = colour;
    // Saved in the folder the entry was read from, not where its path text points.
    saveRecordingMeta (items[(size_t) index], itemFolders[(size_t) index].getChildFile ("Meta.xml").getFullPathName());
    itemChanged (index);
}

void PodcastsContent::renameRecording (int index, const juce::String& name)
{
    if (! isInRange (index))
        return;

    items[(size_t) index].name = name;
    saveRecordingMeta (items[(size_t) index], itemFolders[(size_t) index].getChildFile ("Meta.xml").getFullPathName());
    itemChanged (index);
}

juce::StringArray PodcastsContent::getRecordingFiles (int index) const
{
    juce::StringArray paths;
    if (! isInRange (index))
        return paths;

    // Looks at this folder only, not its subfolders, and adds the files in the order the iterator
    // gives them.
    for (const auto& entry : juce::RangedDirectoryIterator (itemFolders[(size_t) index], false, "*.wav", juce::File::findFiles))
        paths.add (entry.getFile().getFullPathName());

    return paths;
}

PodcastsContent::Item PodcastsContent::getRecording (int index) const
{
    return isInRange (index) ? items[(size_t) index] : Item {};
}
