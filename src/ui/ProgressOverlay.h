#pragma once

#include "ProgressComponent.h"

/** The darkened layer over the main window's content with the progress box in it. Jobs drive it only
    through its values; the owner sets `contentBounds` and the overlay's visibility. Message thread
    only: a worker posts its changes to the message thread first. */
class ProgressOverlay : public juce::Component
{
public:
    ProgressOverlay();

    Property_Base<sigslot::detail::null_mutex, ProgressLookAndFeel> lookAndFeel;   // what the box shows
    Property_Base<sigslot::detail::null_mutex, bool> barVisible { false };
    /** 0..1 fills the bar; anything outside (as the initial -1) shows the busy animation. */
    Property_Base<sigslot::detail::null_mutex, double> progress { -1.0 };
    /** Where the box sits, in overlay coordinates. */
    Property_Base<sigslot::detail::null_mutex, juce::Rectangle<int>> contentBounds;

    void paint (juce::Graphics& g) override;
    void resized() override;

    ProgressComponent& getBox() noexcept { return box; }

private:
    ProgressComponent box { lookAndFeel, barVisible, progress };
    sigslot::scoped_connection contentBoundsConnection;

    JUCE_DECLARE_NON_COPYABLE (ProgressOverlay)
};
