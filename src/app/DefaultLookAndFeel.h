#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look-and-feel start-up installs as the framework's default, with alert boxes drawn by it rather
    than by the window system. */
std::unique_ptr<juce::LookAndFeel> createDefaultLookAndFeel (const juce::String& languageCode);
