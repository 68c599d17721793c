/*
 * Draws the joint response of three peaking bands, with a disc for each band that is on. A change
 * of frequency, gain or Q recomputes the stored coefficients, while the path and the discs are
 * derived from them at each paint and so fit the present size and switches. Curve and discs take
 * their heights from the same two steps, responseAt and then yOfResponse.
 */
#include "EqGraph.h"
#include "GraphMaths.h"

#include <engine/FxBase.h>
#include <sync/LevelScales.h>

namespace
{
constexpr float lowestFrequency = 20.0f;
constexpr float highestFrequency = 22000.0f;
constexpr float dbRange = 12.0f;

const juce::Colour zeroLineColour (0x805f5f5f);

float drawableFrequency (float f) noexcept
{
    return GraphMaths::toFinite (f, lowestFrequency, highestFrequency);
}

BiquadCoefficients bandResponse (float frequency, float gain, float q) noexcept
{
    return GraphMaths::peakingResponse (drawableFrequency (frequency), GraphMaths::toFinite (gain, -dbRange, dbRange), q);
}
} // namespace

EqGraph::EqGraph (juce::Colour colour)
    : curveColour (colour),
      dbScale (LevelScales::deesserGraphScale)
{
    // A switch only selects which stored coefficients responseAt uses, so a repaint is enough.
    for (auto* on : { &lowOn, &midOn, &highOn })
        connections.emplace_back (on->changed.connect ([this] (bool) { repaint(); }));

    for (auto* input : { &lowFrequency, &lowQ, &lowGain, &midFrequency, &midQ, &midGain, &highFrequency, &highQ, &highGain })
        connections.emplace_back (input->changed.connect ([this] (float) { recompute(); }));
}

EqGraph::~EqGraph() = default;

void EqGraph::recompute()
{
    // The shared handler does not know which input changed, so all three bands are recomputed,
    // those that are off included; a band switched on later is then up to date.
    low = bandResponse (lowFrequency.get(), lowGain.get(), lowQ.get());
    mid = bandResponse (midFrequency.get(), midGain.get(), midQ.get());
    high = bandResponse (highFrequency.get(), highGain.get(), highQ.get());
    repaint();
}

float EqGraph::responseAt (float frequency) const noexcept
{
    // A factor of 1 is 0 dB, so the curve is flat when no band is on.
    auto response = 1.0f;

    // Magnitudes are linear, and multiplying them adds their decibels: two bands that each double
    // the signal give 4, about 6 + 6 = 12 dB.
    if (lowOn.get())
        response *= GraphMaths::magnitudeAt (low, frequency);
    if (midOn.get())
        response *= GraphMaths::magnitudeAt (mid, frequency);
    if (highOn.get())
        response *= GraphMaths::magnitudeAt (high, frequency);

    return response;
}

float EqGraph::yOfResponse (float magnitude) const noexcept
{
    const auto h = (float) getHeight();
    // The map's result is a share of the height measured from the bottom, while y grows downwards,
    // hence the subtraction.
    return h - h * dbScale.map (gainToDecibels (magnitude));
}

juce::Path EqGraph::createCurve() const
{
    const auto w = (float) getWidth();

    juce::Path curve;
    curve.preallocateSpace (3 * (getWidth() + 1) + 3);

    // The end is included so that the path reaches the right edge: a width of 200 gives 201
    // points.
    for (int x = 0; x <= getWidth(); ++x)
    {
        const auto y = yOfResponse (responseAt (GraphMaths::frequencyAtColumn ((float) x, w)));

        if (x == 0)
            curve.startNewSubPath ((float) x, y);
        else
            curve.lineTo ((float) x, y);
    }

    return curve;
}

std::vector<juce::Point<float>> EqGraph::getDiscCentres() const
{
    // Sets the order of the returned centres. Bands that are off are left out, so an index does
    // not identify a band: with only high and low on, index 1 is low.
    const std::pair<const LocalProperty<bool>*, const LocalProperty<float>*> bands[] = {
        { &highOn, &highFrequency }, { &midOn, &midFrequency }, { &lowOn, &lowFrequency }
    };

    std::vector<juce::Point<float>> centres;

    for (const auto& [on, frequency] : bands)
    {
        if (! on->get())
            continue;

        // The same conversion as in bandResponse, so the disc stands at the frequency the filter
        // was computed for.
        const auto f = drawableFrequency (frequency->get());
        // The height comes from the joint response and not from the band's own gain, which keeps
        // the disc on the curve where bands overlap: a band at +6 dB with 2 dB added by its
        // neighbour sits at +8.
        centres.emplace_back (GraphMaths::columnOfFrequency (f, (float) getWidth()), yOfResponse (responseAt (f)));
    }

    return centres;
}

void EqGraph::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const float dashes[] = { 8.0f, 8.0f };
    g.setColour (zeroLineColour);
    // Drawn first, so that the curve and the discs lie over it.
    g.drawDashedLine ({ 0.0f, h / 2.0f, w, h / 2.0f }, dashes, 2, 4.0f);

    g.setColour (curveColour);
    g.strokePath (createCurve(), juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    for (const auto& centre : getDiscCentres())
        g.fillEllipse (juce::Rectangle<float> (15.0f, 15.0f).withCentre (centre));
}
