#pragma once

#include <juce_core/juce_core.h>

/** Where the pads keep their own sound files, and the check that a folder is one of them. A pad
    k owns "<k + 1>/Sound" and "<k + 1>/Censor" under the sounds folder and "<k + 1>" under the
    console's pad storage. Pad files come from the pads file and from the console, so nothing is
    deleted on their word alone: a folder counts only when it is, by its plain absolute path, one of
    these, and no folder below the base is a symbolic link. Message thread. */
class PadFolders
{
public:
    PadFolders() = default;

    /** The folder that holds filePath when it is one of pad padIndex's own folders and may be
        deleted with everything in it; otherwise a default File. */
    juce::File ownFolderHolding (int padIndex, const juce::String& filePath) const;

    juce::File soundsFolder;     // the application's pad sounds; none while default
    juce::File padStorageRoot;   // where the console's pad storage is mounted; none while default
};
