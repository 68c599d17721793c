#pragma once

#include <engine/BiquadCoefficients.h>
#include <sync/PiecewiseLinearMap.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The high-pass page's graph: the filter's response over a logarithmic frequency axis (20 Hz to
    22 kHz) on a -60..+60 dB scale, with the 0 dB line as a bar. The second-order response is raised
    to slope / 6, so 12 dB per octave draws its square and 24 its fourth power. */
class HighPassGraph : public juce::Component
{
public:
    explicit HighPassGraph (juce::Colour curveColour);
    ~HighPassGraph() override;

    LocalProperty<float> frequency { 0.0f };   // Hz; redesigns the filter
    LocalProperty<float> slope { 0.0f };       // dB per octave (6 to 24 on the page); repaints

    const juce::Colour curveColour;

    /** The drawn magnitude at frequency f: the filter's, raised to slope / 6. */
    float responseAt (float f) const noexcept;

    /** The height in this graph of a response, as the curve draws it. */
    float yOfResponse (float magnitude) const noexcept;

    /** The curve as painted: a point at every third column. */
    juce::Path createCurve() const;

    void paint (juce::Graphics& g) override;

private:
    BiquadCoefficients coefficients;
    PiecewiseLinearMap dbScale;
    sigslot::scoped_connection frequencyConnection, slopeConnection;

    JUCE_DECLARE_NON_COPYABLE (HighPassGraph)
};
