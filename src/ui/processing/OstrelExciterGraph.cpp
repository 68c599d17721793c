#include "OstrelExciterGraph.h"
#include "GraphMaths.h"

#include <engine/FxBase.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int sampleSpacing = 10;

std::size_t samplesForWidth (int width)
{
    return (std::size_t) (std::max (width, 0) / sampleSpacing + 1);
}

/** A 0..1 input, drawn at the nearer end when outside. */
float unitInput (float v) noexcept
{
    return juce::jlimit (0.0f, 1.0f, GraphMaths::toFinite (v, 0.0f, 1.0f));
}

/** A pseudo-random number in 0..1 from the C library's generator, in steps of 1 / 32767 whatever
    the library's own range. */
float randomSample() noexcept
{
    return (float) (std::rand() % 32768) / 32767.0f;
}
} // namespace

OstrelExciterGraph::OstrelExciterGraph (juce::Colour colour)
    : curveColour (colour),
      samples (samplesForWidth (0), 0.0f)
{
    connections.emplace_back (dunmorEnabled.changed.connect ([this] (bool) { rebuildTrace (false, true, false); }));
    connections.emplace_back (dunmorDrive.changed.connect ([this] (float) { rebuildTrace (true, true, false); }));
    connections.emplace_back (dunmorTune.changed.connect ([this] (float) { rebuildTrace (false, true, false); }));
    connections.emplace_back (veylaEnabled.changed.connect ([this] (bool) { rebuildTrace (false, false, true); }));
    connections.emplace_back (veylaHarmonics.changed.connect ([this] (float) { rebuildTrace (true, false, true); }));
    connections.emplace_back (veylaTune.changed.connect ([this] (float) { rebuildTrace (false, false, true); }));
    connections.emplace_back (inputGain.changed.connect ([this] (float gain)
    {
        const auto db = GraphMaths::toFinite (gainToDecibels (gain), -100.0f, 6.0f);

        // New samples in both regions, still scaled by the level before.
        if (std::abs (db - levelDb) >= 0.1f)
            rebuildTrace (false, false, false);

        levelDb = db;
    }));
}

OstrelExciterGraph::~OstrelExciterGraph() = default;

void OstrelExciterGraph::resized()
{
    samples.resize (samplesForWidth (getWidth()), 0.0f);

    // Redrawn across the new width with the samples it has: a page may feed the graph before its
    // layout, and a silent input would not rebuild the trace again.
    rebuildTrace (true, true, true);
}

void OstrelExciterGraph::rebuildTrace (bool keepAll, bool keepHigh, bool keepLow)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    trace.clear();
    trace.startNewSubPath (0.0f, h / 2.0f);

    const auto c = 0.4f * w;
    const auto lowEnd = c * unitInput (dunmorTune.get()) + 10.0f;
    const auto highStart = (w - 10.0f) - c * (1.0f - unitInput (veylaTune.get()));
    const auto e = h / 3.0f;
    const auto scale = juce::jlimit (0.25f, 1.0f, (levelDb + 60.0f) / 66.0f);
    const auto lowAmplitude = e * unitInput (dunmorDrive.get());
    const auto highAmplitude = e * unitInput (veylaHarmonics.get());

    for (std::size_t i = 0; i < samples.size() && (float) (i * sampleSpacing) <= w; ++i)
    {
        const auto t = (float) (i * sampleSpacing);
        const auto inLow = t < lowEnd && dunmorEnabled.get();
        const auto inHigh = t > highStart && veylaEnabled.get();

        auto s = inLow || inHigh ? samples[i] : 0.0f;

        if (! keepAll && ((inLow && ! keepLow) || (inHigh && ! keepHigh)))
            s = randomSample();

        samples[i] = s;

        const auto a = inLow ? lowAmplitude : (inHigh ? highAmplitude : e);
        trace.lineTo (t, h / 2.0f - a * s * scale);
    }

    trace = trace.createPathWithRoundedCorners (6.0f);
    repaint();
}

void OstrelExciterGraph::paint (juce::Graphics& g)
{
    g.setColour (curveColour);
    g.strokePath (trace, juce::PathStrokeType (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
