/*
 * Stores the session reference for the panel and draws nothing of its own.
 */
#include "PresentationModePanel.h"

PresentationModePanel::PresentationModePanel (Session& deviceSession) : session (deviceSession)
{
    juce::ignoreUnused (session);
}
