/*
 * Turns a pan of 0..1 into a signed percentage and paints it as a bar beside a fixed centre line.
 * A change of pan runs the connected lambda, which stores the percentage and asks for a repaint;
 * painting reads only that stored number.
 */
#include "PanningGraph.h"
#include "GraphMaths.h"

#include <cmath>

namespace
{
constexpr int inset = 15;
const juce::Colour centreLineColour (0xff414141);
} // namespace

PanningGraph::PanningGraph (juce::Colour colour) : curveColour (colour)
{
    panConnection = pan.changed.connect ([this] (float p)
    {
        const auto drawable = juce::jlimit (0.0f, 1.0f, GraphMaths::toFinite (p, 0.0f, 1.0f));
        // Rounding before doubling keeps the result even: a pan of 0.25 gives 25 * 2 - 100 = -50.
        panPercent = (int) std::round (drawable * 100.0f) * 2 - 100;
        repaint();
    });
}

PanningGraph::~PanningGraph() = default;

juce::Rectangle<int> PanningGraph::panBar (juce::Rectangle<int> area, int v) noexcept
{
    // For an area 100 wide at x = 0, leftW is 49 and rightX is 51. Then v = -50 gives a bar 24
    // wide from 25 to 49, and v = 50 one of the same width starting at 51.
    const auto x = area.getX();
    const auto w = area.getWidth();
    const auto half = w / 2;
    const auto leftW = half - std::min (half, 1);
    const auto rightX = x + half + std::min (w - half, 1);
    const auto rightW = w - half - std::min (w - half, 1);

    if (v < 0)
    {
        const auto bw = std::min (leftW, (int) ((float) -v / 100.0f * (float) leftW));
        return { x + leftW - bw, area.getY(), bw, area.getHeight() };
    }

    if (v > 0)
        return { rightX, area.getY(), std::min (rightW, (int) ((float) v / 100.0f * (float) rightW)), area.getHeight() };

    return {};
}

void PanningGraph::paint (juce::Graphics& g)
{
    const juce::Rectangle<int> inner (inset, inset, std::max (getWidth() - 2 * inset, 0), std::max (getHeight() - 2 * inset, 0));
    const auto iw = inner.getWidth();
    const auto ih = inner.getHeight();

    g.setColour (curveColour);
    g.fillRect (panBar ({ inset, inset + (ih - barHeight) / 2, iw, barHeight }, panPercent));

    g.setColour (centreLineColour);
    g.fillRect (inset + (iw - 2) / 2, inset, 2, ih);
}
