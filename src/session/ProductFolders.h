#pragma once

#include <engine/MixerChannelTypeMixora.h>

#include <juce_core/juce_core.h>

// Where the program keeps the user's files: one product folder in the user's Documents folder, with
// the session file in it and the pads file in its "Sounds" folder. Each call builds the path anew from
// the Documents location; nothing is created here.

juce::File productFolder();
juce::File soundsFolder();
juce::File sessionFilePath();
juce::File padsFilePath();

/** The translated name of a channel type's recording ("Mic1" ... "Virtual" in English); empty for the
    types that are not recorded as channels. */
juce::String recordingNameForType (MixerChannelTypeMixora type);
