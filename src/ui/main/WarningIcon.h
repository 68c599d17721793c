#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small red tile with an upward arrow: a firmware update is needed. The microphone strips and the
    device tiles show it. */
class WarningIcon : public juce::Component
{
public:
    WarningIcon() = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE (WarningIcon)
};
