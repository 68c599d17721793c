#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The picture of a mixer channel type, white for dark tiles and rows: the small microphone for the
    device channels 0 to 3, the virtual channels' own pictures for 7 to 12, the sounds picture for 16;
    none for any other type. A new drawable at each call, the caller's to recolour. */
std::unique_ptr<juce::Drawable> getSourceTypeIcon (int channelType);
