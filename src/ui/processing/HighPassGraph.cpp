/*
 * Draws the response curve of a high-pass filter. A change of frequency redesigns the stored
 * coefficients and repaints, while a change of slope only repaints, because slope enters as an
 * exponent when a point is evaluated. Painting walks the columns and turns each one into a
 * frequency, then a magnitude, then a height.
 */
#include "HighPassGraph.h"
#include "GraphMaths.h"

#include <engine/FxBase.h>

#include <cmath>

namespace
{
const PiecewiseLinearMap highPassGraphScale { { -60.0f, 0.0f }, { 60.0f, 1.0f } };
const juce::Colour zeroLineColour (0x805f5f5f);
} // namespace

HighPassGraph::HighPassGraph (juce::Colour colour)
    : curveColour (colour),
      dbScale (highPassGraphScale)
{
    frequencyConnection = frequency.changed.connect ([this] (float f)
    {
        coefficients = GraphMaths::highPassResponse (GraphMaths::toFinite (f, 20.0f, 22000.0f));
        repaint();
    });
    slopeConnection = slope.changed.connect ([this] (float) { repaint(); });
}

HighPassGraph::~HighPassGraph() = default;

float HighPassGraph::responseAt (float f) const noexcept
{
    return std::pow (GraphMaths::magnitudeAt (coefficients, f), GraphMaths::toFinite (slope.get(), 6.0f, 24.0f) / 6.0f);
}

float HighPassGraph::yOfResponse (float magnitude) const noexcept
{
    const auto h = (float) getHeight();
    // Component heights grow downwards, so the mapped level is subtracted: 0 dB maps to 0.5 and
    // lands at half the height, +60 dB at the top edge.
    return h - h * dbScale.map (gainToDecibels (magnitude));
}

juce::Path HighPassGraph::createCurve() const
{
    const auto w = getWidth();

    juce::Path curve;
    // A path stores each of these points as a marker and two coordinates. A width of 195 gives 66
    // points, 0 to 195 in steps of 3.
    curve.preallocateSpace (3 * (w / 3 + 1) + 3);

    for (int x = 0; x <= w; x += 3)
    {
        const auto y = yOfResponse (responseAt (GraphMaths::frequencyAtColumn ((float) x, (float) w)));

        if (x == 0)
            curve.startNewSubPath ((float) x, y);
        else
            curve.lineTo ((float) x, y);
    }

    return curve;
}

void HighPassGraph::paint (juce::Graphics& g)
{
    g.setColour (zeroLineColour);
    g.fillRect (1, (getHeight() - 4) / 2, getWidth() - 2, 4);

    g.setColour (curveColour);
    g.strokePath (createCurve(), juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
