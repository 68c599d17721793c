#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The compressor page's graph: the transfer curve (output over input level, both axes -60..+6 dB
    with a 10 px margin) with a rounded knee at the threshold, and a disc at the channel's present
    level on the curve. */
class CompressorGraph : public juce::Component
{
public:
    explicit CompressorGraph (juce::Colour curveColour);
    ~CompressorGraph() override;

    // Inputs, set by the page; each recomputes the curve.
    LocalProperty<float> threshold { 0.0f };    // dB
    LocalProperty<float> ratio { 0.0f };        // 0 leaves no curve
    LocalProperty<float> makeupGain { 0.0f };   // dB
    LocalProperty<float> level { 0.0f };        // linear gain of the channel's meter

    const juce::Colour curveColour;

    const juce::Path& getCurve() const noexcept { return curve; }
    /** The disc's centre: on the curve where the output is nearest the level. */
    juce::Point<float> getOperatingPoint() const noexcept { return operatingPoint; }

    /** The column of an input level and the height of an output level, in dB. */
    float xOfLevel (float db) const noexcept;
    float yOfLevel (float db) const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void recomputeCurve();

    juce::Path curve;
    juce::Point<float> operatingPoint;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (CompressorGraph)
};
