/*
 * Draws a scrolling gate history whose samples are classed as open or closed at the moment they
 * are taken. A change of active runs setActive, which sizes the history to the width, connects the
 * two line properties and starts the timer. Each tick turns level into a height, compares it with
 * the line heights kept by updateLines and moves the list on by one point. paint only reads that
 * stored state, so moving a line recolours no older points.
 */
#include "NoiseGateGraph.h"
#include "GraphMaths.h"

#include <engine/FxBase.h>

namespace
{
const PiecewiseLinearMap gateGraphScale { { -60.0f, 0.0f }, { 6.0f, 1.0f } };
constexpr int pointSpacing = 3;
constexpr int historyMs = 5000;
// The lines' scale: 70 dB from +6 dB at the top edge.
constexpr float lineTop = 6.0f;
constexpr float lineSpan = 70.0f;
constexpr float hysteresisSpan = 30.0f;
const juce::Colour closedColour (0xffffffff);
const juce::Colour lineColour (0xffeaeaea);
} // namespace

NoiseGateGraph::NoiseGateGraph (juce::Colour colour)
    : curveColour (colour),
      dbScale (gateGraphScale)
{
    activeConnection = active.changed.connect ([this] (bool a) { setActive (a); });
}

NoiseGateGraph::~NoiseGateGraph()
{
    stopTimer();
}

// Everything is dropped first, so a repeated call never leaves two sets of connections or an old
// timer rate.
void NoiseGateGraph::setActive (bool shouldBeActive)
{
    thresholdConnection.disconnect();
    hysteresisConnection.disconnect();
    stopTimer();

    if (! shouldBeActive)
        return;

    const auto n = getWidth() / pointSpacing;

    // Without room for a point there is nothing to scroll; the first resize that gives room starts.
    if (n == 0)
    {
        history.clear();
        return;
    }

    // The history starts flat along the bottom edge and closed, and real samples push it out from
    // the right.
    history.assign ((std::size_t) n, Point { (float) getHeight(), false });
    thresholdConnection = threshold.changed.connect ([this] (float) { updateLines(); });
    hysteresisConnection = hysteresis.changed.connect ([this] (float) { updateLines(); });
    updateLines();
    // The full width always spans about five seconds: 300 px give 100 points and a 50 ms tick.
    startTimer (historyMs / n);
}

void NoiseGateGraph::resized()
{
    // active is already true here, so setActive is called directly. A running graph keeps its
    // point count and history when resized.
    if (active.get() && ! isTimerRunning() && getWidth() / pointSpacing > 0)
        setActive (true);
}

void NoiseGateGraph::updateLines()
{
    const auto h = (float) getHeight();
    const auto t = GraphMaths::toFinite (threshold.get(), -60.0f, lineTop);
    const auto hyst = juce::jlimit (0.0f, 1.0f, GraphMaths::toFinite (hysteresis.get(), 0.0f, 1.0f));

    thresholdY = GraphMaths::limitCoordinate (h / lineSpan * (lineTop - t), h);
    hysteresisY = GraphMaths::limitCoordinate ((lineTop - (t - hysteresisSpan * hyst)) * h / lineSpan, h);
    repaint();
}

void NoiseGateGraph::timerCallback()
{
    // The callback is public and may come before activation; splicing from an empty list would be
    // undefined.
    if (history.empty())
        return;

    const auto h = (float) getHeight();
    const auto y = h - h * dbScale.map (gainToDecibels (level.get()));
    // Smaller y is louder. With lines at 52 and 82, a point at 60 is open only if the one before
    // it was.
    const auto open = thresholdY > y || (lastOpen && hysteresisY > y);

    // The oldest node becomes the newest, so scrolling allocates nothing.
    history.splice (history.end(), history, history.begin());
    history.back() = { y, open };
    lastOpen = open;
    repaint();
}

void NoiseGateGraph::paint (juce::Graphics& g)
{
    juce::Path openPath, closedPath;

    float x = 0.0f;
    bool previousOpen = false;
    bool first = true;

    for (const auto& point : history)
    {
        auto& path = point.open ? openPath : closedPath;

        // A change of state ends one path and starts the other, so each colour needs just one
        // stroke call.
        if (first || point.open != previousOpen)
        {
            // The run that ends reaches this point too, so the two paths join.
            if (! first)
                (previousOpen ? openPath : closedPath).lineTo (x, point.y);

            path.startNewSubPath (x, point.y);
        }
        else
        {
            path.lineTo (x, point.y);
        }

        previousOpen = point.open;
        first = false;
        x += (float) pointSpacing;
    }

    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (curveColour);
    g.strokePath (openPath, stroke);
    g.setColour (closedColour);
    g.strokePath (closedPath, stroke);

    const auto w = (float) getWidth();
    const float longDashes[] = { 8.0f, 8.0f };
    const float shortDashes[] = { 2.0f, 2.0f };
    g.setColour (lineColour);
    g.drawDashedLine ({ 0.0f, thresholdY, w, thresholdY }, longDashes, 2, 4.0f);
    g.drawDashedLine ({ 0.0f, hysteresisY, w, hysteresisY }, shortDashes, 2, 4.0f);
}
