#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The texts that the channel-assignment window's drags carry: a prefix naming what is dragged
    ("availableAudioUID#", "availableVirtualUID#", "channelAudioUID#", "channelVirtualUID#"), then
    fields joined with "#". Text fields are escaped ("%" as "%25", "#" as "%23") so that a "#" in a
    name or serial number cannot shift the fields after it; a text without either character stays as
    it is. No state. */
namespace DragDescriptions
{
/** True when the description is a string that begins with the prefix; false for any other var. */
bool isAvailableAudioDescription (const juce::DragAndDropTarget::SourceDetails& details);
bool isAvailableVirtualDescription (const juce::DragAndDropTarget::SourceDetails& details);
bool isChannelAudioDescription (const juce::DragAndDropTarget::SourceDetails& details);
bool isChannelVirtualDescription (const juce::DragAndDropTarget::SourceDetails& details);

/** The pieces between the "#" characters, empty pieces kept ("a##b" gives "a", "", "b"). */
juce::StringArray split (const juce::String& description);
/** Piece index of pieces, or "" past the end. */
juce::String piece (const juce::StringArray& pieces, int index);
/** A number field read as the C library's atoi does: leading white space, an optional sign, the
    decimal digits that follow (wrapping to 32 bits); 0 when no digit follows. */
int readNumber (const juce::String& field);

/** A text field as a description carries it. */
juce::String escapeText (const juce::String& text);
/** The text an escaped field stands for; a "%" not followed by "23" or "25" stays as it is. */
juce::String unescapeText (const juce::String& field);
} // namespace DragDescriptions
