#pragma once

#include "MixerChannelTypeMixora.h"

#include <juce_core/juce_core.h>

/** Where the program keeps the user's files: one product folder in the user's Documents folder
    (XDG_DOCUMENTS_DIR, else ~/Documents), its "Sounds" folder for the pads, the session and pads
    files, and the recording names by channel type that the recorder and the session agree on. Each
    call builds the path anew from the Documents location; nothing is created here. Any thread. */
class ProductFolders
{
public:
    ProductFolders() = delete;

    static constexpr const char* productName = "Talmir Cohera";

    static juce::File productFolder();
    static juce::File soundsFolder();
    static juce::File sessionFilePath();
    static juce::File padsFilePath();

    /** The translated name of a channel type's recording ("Mic1", "Sounds", "Chat"); empty for the
        types that have none (13 to 15 and anything outside 0 to 16). */
    static juce::String recordingNameForType (MixerChannelTypeMixora type);
};
