/*
 * Rebuilds the compressor's transfer curve and the disc's position when an input or the size
 * changes; paint only draws the stored results. One walk over the input levels in 1 dB steps
 * builds the path, notes the height at the threshold and picks the point whose output matches the
 * meter's level.
 */
#include "CompressorGraph.h"
#include "GraphMaths.h"

#include <engine/FxBase.h>

#include <cmath>

namespace
{
constexpr float lowestLevel = -60.0f;
constexpr float highestLevel = 6.0f;
constexpr float levelSpan = highestLevel - lowestLevel;
constexpr float margin = 10.0f;
constexpr float kneeHalfWidth = 40.0f;   // points this close to the threshold are left out
constexpr float kneeSnap = 2.0f;         // the point this close to the threshold sets the knee's height
constexpr float levelMatch = 2.0f;       // dB between an output and the level for the disc to sit there
} // namespace

CompressorGraph::CompressorGraph (juce::Colour colour) : curveColour (colour)
{
    for (auto* input : { &threshold, &ratio, &makeupGain, &level })
        connections.emplace_back (input->changed.connect ([this] (float) { recomputeCurve(); }));
}

CompressorGraph::~CompressorGraph() = default;

float CompressorGraph::xOfLevel (float db) const noexcept
{
    // At a width of 152 each dB takes 2 px: -60 falls on x = 10, 0 on 130 and 6 on 142.
    return ((float) getWidth() - 2.0f * margin) / levelSpan * (db - lowestLevel) + margin;
}

float CompressorGraph::yOfLevel (float db) const noexcept
{
    const auto h = (float) getHeight();
    return h - margin - (h - 2.0f * margin) / levelSpan * (db - lowestLevel);
}

void CompressorGraph::resized()
{
    recomputeCurve();
}

void CompressorGraph::recomputeCurve()
{
    curve.clear();

    // The path stays empty at a ratio of 0, which could not serve as the divisor further down.
    if (ratio.get() == 0.0f)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // A level that is not a number is drawn at the end of its scale.
    const auto t = GraphMaths::toFinite (threshold.get(), lowestLevel, highestLevel);
    const auto r = GraphMaths::toFinite (ratio.get(), 1.0f, 10.0f);
    const auto makeup = GraphMaths::toFinite (makeupGain.get(), 0.0f, levelSpan);
    const auto lvl = GraphMaths::toFinite (gainToDecibels (level.get()), -100.0f, highestLevel);

    const auto xT = GraphMaths::limitCoordinate (xOfLevel (t), w);
    auto kneeY = 0.0f;

    juce::Point<float> first, last;
    float firstOut = 0.0f;
    bool kneeAdded = false, matched = false;

    for (int step = 0; step <= (int) levelSpan; ++step)
    {
        const auto in = lowestLevel + (float) step;
        // Up to the threshold the output follows the input; above it each dB counts 1 / ratio.
        // With threshold -20, ratio 4 and makeup 3, an input of 0 gives 20 / 4 - 20 + 3 = -12.
        const auto out = (in < t ? in : (in - t) / r + t) + makeup;
        const juce::Point<float> p (xOfLevel (in), GraphMaths::limitCoordinate (yOfLevel (out), h));
        const auto distance = std::abs (p.x - xT);

        // Points this near the threshold are not drawn, but they supply the height of the knee's
        // control point before the knee is added.
        if (distance <= kneeSnap)
            kneeY = p.y;

        if (step == 0)
        {
            curve.startNewSubPath (p);
            first = p;
            firstOut = out;
        }
        else if (distance >= kneeHalfWidth)
        {
            // The first point at least 40 px right of the threshold closes the gap with one
            // quadratic, its control point at the threshold, which rounds the corner.
            if (! kneeAdded && p.x > xT)
            {
                curve.quadraticTo ({ xT, kneeY }, p);
                kneeAdded = true;
            }
            else
            {
                curve.lineTo (p);
            }
        }

        // The last match wins: with no makeup and below the threshold, a level of -30 settles on
        // the output of -28.
        if (std::abs (out - lvl) <= levelMatch)
        {
            operatingPoint = p;
            matched = true;
        }

        last = p;
    }

    // With the threshold near the right edge no point lies 40 px beyond it, so the knee ends at
    // the last point.
    if (! kneeAdded)
        curve.quadraticTo ({ xT, kneeY }, last);

    // A level outside the curve's outputs puts the disc at an end: -100 goes to the left one.
    if (! matched)
        operatingPoint = lvl > firstOut ? last : first;

    juce::Point<float> onCurve;
    // The matched point may lie in the stretch the knee replaced, so the disc moves to the nearest
    // point of the path.
    curve.getNearestPoint (operatingPoint, onCurve, {}, 0.6f);
    operatingPoint = onCurve;

    repaint();
}

void CompressorGraph::paint (juce::Graphics& g)
{
    g.setColour (curveColour);
    g.strokePath (curve, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.fillEllipse (juce::Rectangle<float> (20.0f, 20.0f).withCentre (operatingPoint));
}
