/*
 * Samples a peaking filter's response into a path and puts the disc on it; paint draws both as
 * stored. A change that arrives while the graph is inactive or has no width leaves the drawing
 * alone, and switching active on rebuilds it from the inputs' present values.
 */
#include "DeesserGraph.h"
#include "GraphMaths.h"

#include <engine/FxBase.h>
#include <sync/LevelScales.h>

DeesserGraph::DeesserGraph (juce::Colour colour)
    : curveColour (colour),
      dbScale (LevelScales::deesserGraphScale)
{
    connections.emplace_back (active.changed.connect ([this] (bool) { rebuildCurve(); }));

    for (auto* input : { &threshold, &ratio, &frequency })
        connections.emplace_back (input->changed.connect ([this] (float) { rebuildCurve(); }));
}

DeesserGraph::~DeesserGraph() = default;

void DeesserGraph::rebuildCurve()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (! active.get() || w == 0)
        return;

    // The flat response sits on the threshold's level line, which moves down as the threshold rises.
    const auto thirdOfHeight = h / 3;
    const auto centre = (h - thirdOfHeight) / 2;
    // In pixels from the top: at a height of 300, a threshold of -60 gives 90 and one of 0 gives
    // 170.
    const auto thresholdY = (float) (thirdOfHeight - 20) / 60.0f * (GraphMaths::toFinite (threshold.get(), -60.0f, 0.0f) + 60.0f)
                            + (float) (centre - 10);
    // The upward shift of the curve: 150 - 90 = 60 px for the threshold of -60 above.
    const auto offset = (float) (h / 2) - thresholdY;

    const auto f0 = GraphMaths::toFinite (frequency.get(), 20.0f, 22000.0f);
    coefficients = GraphMaths::peakingResponse (f0, -GraphMaths::toFinite (ratio.get(), 1.0f, 10.0f), 1.7f);

    const auto fh = (float) h;
    const auto yAt = [&] (float f)
    {
        return GraphMaths::limitCoordinate (fh - fh * dbScale.map (gainToDecibels (GraphMaths::magnitudeAt (coefficients, f))) - offset, fh);
    };

    curve.clear();
    // Room for a point on every third column, three stored values each: a width of 300 has 101
    // points.
    curve.preallocateSpace (3 * (w / 3 + 1) + 3);

    for (int x = 0; x <= w; x += 3)
    {
        const auto y = yAt (GraphMaths::frequencyAtColumn ((float) x, (float) w));

        if (x == 0)
            curve.startNewSubPath ((float) x, y);
        else
            curve.lineTo ((float) x, y);
    }

    // Evaluated at the exact frequency, with the curve's own coefficients, as f0 may fall between
    // two sampled columns.
    marker = { GraphMaths::columnOfFrequency (f0, (float) w), yAt (f0) };
    repaint();
}

void DeesserGraph::paint (juce::Graphics& g)
{
    g.setColour (curveColour);
    g.strokePath (curve, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.fillEllipse (juce::Rectangle<float> (20.0f, 20.0f).withCentre (marker));
}
