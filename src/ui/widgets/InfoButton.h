/*
 * Declares a button whose whole look is one drawable, which it owns and which may be null.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An icon-only information button. */
class InfoButton : public juce::Button
{
public:
    InfoButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> image;

    JUCE_DECLARE_NON_COPYABLE (InfoButton)
};
