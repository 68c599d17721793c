#pragma once

#include <engine/BiquadCoefficients.h>
#include <sync/PiecewiseLinearMap.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The equaliser page's graph: the combined response of three bell bands over a logarithmic
    frequency axis (20 Hz to 22 kHz) on a -12..+12 dB scale, with the 0 dB line dashed and a disc
    on the curve at each band that is on. It draws no background: the page does. */
class EqGraph : public juce::Component
{
public:
    explicit EqGraph (juce::Colour curveColour);
    ~EqGraph() override;

    // Inputs, set by the page. A switch repaints; a frequency, Q or gain redesigns the bands.
    LocalProperty<bool> lowOn { false };
    LocalProperty<float> lowFrequency { 0.0f }, lowQ { 0.0f }, lowGain { 0.0f };   // Hz, Q, dB
    LocalProperty<bool> midOn { false };
    LocalProperty<float> midFrequency { 0.0f }, midQ { 0.0f }, midGain { 0.0f };
    LocalProperty<bool> highOn { false };
    LocalProperty<float> highFrequency { 0.0f }, highQ { 0.0f }, highGain { 0.0f };

    const juce::Colour curveColour;

    /** The product of the magnitudes of the bands that are on at frequency (1 with none on). */
    float responseAt (float frequency) const noexcept;

    /** The height in this graph of a response, as the curve draws it. */
    float yOfResponse (float magnitude) const noexcept;

    /** The curve as painted: a point at every column. */
    juce::Path createCurve() const;

    /** The centres of the discs of the bands that are on, on the curve, in the order high, mid, low. */
    std::vector<juce::Point<float>> getDiscCentres() const;

    void paint (juce::Graphics& g) override;

private:
    void recompute();

    BiquadCoefficients low, mid, high;
    PiecewiseLinearMap dbScale;
    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (EqGraph)
};
