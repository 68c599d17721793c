#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The panning page's graph: a bar growing from the centre line towards the side the pan points to,
    as far as the pan goes. */
class PanningGraph : public juce::Component
{
public:
    explicit PanningGraph (juce::Colour curveColour);
    ~PanningGraph() override;

    LocalProperty<float> pan { 0.0f };   // 0..1, 0.5 the centre

    const juce::Colour curveColour;

    /** The pan as -100 (left) .. 100 (right), in steps of 2. */
    int getPanPercent() const noexcept { return panPercent; }

    /** The pan bar for v in -100..100 in area: it ends at the centre for left pans and starts there
        for right ones, leaving a pixel on each side of the centre free; empty for 0. */
    static juce::Rectangle<int> panBar (juce::Rectangle<int> area, int v) noexcept;

    void paint (juce::Graphics& g) override;

private:
    int panPercent = 0;
    static constexpr int barHeight = 35;
    sigslot::scoped_connection panConnection;

    JUCE_DECLARE_NON_COPYABLE (PanningGraph)
};
