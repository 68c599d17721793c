#pragma once

#include <juce_core/juce_core.h>

/** Where deleted recordings go: the user's trash, from which the file manager can restore them. */
class Trash
{
public:
    virtual ~Trash() = default;

    /** Moves a file or folder into the trash without asking; true only when it moved. */
    virtual bool moveToTrash (const juce::File& item) = 0;
};
