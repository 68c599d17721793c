#pragma once

#include <engine/BiquadCoefficients.h>
#include <sync/PiecewiseLinearMap.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The de-esser page's graph: a cut as deep in dB as the ratio's number at the de-essing frequency,
    over a logarithmic frequency axis (20 Hz to 22 kHz) on a -12..+12 dB scale, drawn at the height of
    the threshold, with a disc on the curve at the frequency. The curve is rebuilt only when an input
    changes while the graph is active; a resize keeps the old one until then. */
class DeesserGraph : public juce::Component
{
public:
    explicit DeesserGraph (juce::Colour curveColour);
    ~DeesserGraph() override;

    LocalProperty<bool> active { false };
    LocalProperty<float> threshold { 0.0f };   // dB, -60..0 on the page
    LocalProperty<float> ratio { 0.0f };       // 1..10 on the page: the depth of the cut in dB
    LocalProperty<float> frequency { 0.0f };   // Hz

    const juce::Colour curveColour;

    const juce::Path& getCurve() const noexcept { return curve; }
    /** The disc's centre. */
    juce::Point<float> getMarker() const noexcept { return marker; }

    void paint (juce::Graphics& g) override;

private:
    void rebuildCurve();

    juce::Path curve;
    juce::Point<float> marker;
    BiquadCoefficients coefficients;
    PiecewiseLinearMap dbScale;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (DeesserGraph)
};
