#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The exciter page's graph: an animated trace whose left part stands for the bass enhancer and
    whose right part for the exciter, each region as wide as its tune and as tall as its drive or
    harmonics, scaled by the input level. A sample is kept per 10 px, so that a change redraws only
    the region it concerns with new random samples; a resize redraws the trace with the samples it
    has. */
class OstrelExciterGraph : public juce::Component
{
public:
    explicit OstrelExciterGraph (juce::Colour curveColour);
    ~OstrelExciterGraph() override;

    LocalProperty<bool> dunmorEnabled { false };
    LocalProperty<float> dunmorDrive { 0.0f };      // 0..1
    LocalProperty<float> dunmorTune { 0.0f };       // 0..1: the low region's width
    LocalProperty<bool> veylaEnabled { false };
    LocalProperty<float> veylaHarmonics { 0.0f };   // 0..1
    LocalProperty<float> veylaTune { 0.0f };        // 0..1: the high region's width, from the right
    LocalProperty<float> inputGain { 0.0f };        // linear gain of the channel's meter

    const juce::Colour curveColour;

    const juce::Path& getTrace() const noexcept { return trace; }
    /** One sample per 10 px of width, plus one. */
    const std::vector<float>& getSamples() const noexcept { return samples; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void rebuildTrace (bool keepAll, bool keepHigh, bool keepLow);

    juce::Path trace;
    std::vector<float> samples;
    float levelDb = -60.0f;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (OstrelExciterGraph)
};
