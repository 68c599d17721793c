#pragma once

#include "Trash.h"

/** The desktop's shared trash (the freedesktop.org layout): the item moves into files/ under a free
    name and info/<name>.trashinfo records where it came from and when, so any file manager can
    restore it. Only items on the trash's own file system move; another file system fails and the
    item stays where it is. */
class FreedesktopTrash : public Trash
{
public:
    /** trashFolder: the folder holding files/ and info/; the user's own trash by default. */
    explicit FreedesktopTrash (juce::File trashFolder = userTrashFolder());

    bool moveToTrash (const juce::File& item) override;

    /** $XDG_DATA_HOME/Trash, or ~/.local/share/Trash. */
    static juce::File userTrashFolder();
    /** The trash info's Path value: the absolute path with every byte outside A-Z a-z 0-9 - _ . ~ /
        written as %XX. */
    static juce::String encodePath (const juce::String& absolutePath);

private:
    juce::File folder;
};
