#pragma once

#include "ProgressComponent.h"

/** The darkened layer over the main window's content with the progress box in it. Jobs drive it only
    through its values; the owner sets `contentBounds` and the overlay's visibility. Message thread
    only: a worker posts its changes to the message thread first. */
class ProgressOverlay : public juce::Component
{
public:
    ProgressOverlay();

    LocalProperty<ProgressLookAndFeel> lookAndFeel;   // what the box shows
    LocalProperty<bool> barVisible { false };
    /** 0..1 fills the bar; anything outside (as the initial -1) shows the busy animation. */
    LocalProperty<double> progress { -1.0 };
    /** Where the box sits, in overlay coordinates. */
    LocalProperty<juce::Rectangle<int>> contentBounds;

    void paint (juce::Graphics& g) override;
    void resized() override;

    ProgressComponent& getBox() noexcept { return box; }

private:
    ProgressComponent box { lookAndFeel, barVisible, progress };
    sigslot::scoped_connection contentBoundsConnection;

    JUCE_DECLARE_NON_COPYABLE (ProgressOverlay)
};
