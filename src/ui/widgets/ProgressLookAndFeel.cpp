/*
 * Compares two records by their visible fields alone. A field added to the record and shown by the
 * box must be added here too, or a change in it alone counts as no change.
 */
#include "ProgressLookAndFeel.h"

bool ProgressLookAndFeel::looksEqual (const ProgressLookAndFeel& other) const
{
    return title == other.title
        && titleFont == other.titleFont
        && titleColour == other.titleColour
        && message == other.message
        && messageFont == other.messageFont
        && messageColour == other.messageColour
        && barBackgroundColour == other.barBackgroundColour
        && barColour == other.barColour
        && backgroundColour == other.backgroundColour
        && cornerSize == other.cornerSize
        && showButton == other.showButton
        && buttonText == other.buttonText
        && buttonTextColour == other.buttonTextColour
        && buttonColour == other.buttonColour;
}
