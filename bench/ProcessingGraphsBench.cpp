// The processing pages' animated graphs repainted into an image at their page size (195 x 205) with
// their inputs moving every frame: the gate graph scrolling its history, the exciter redrawing its
// trace, the compressor moving its operating point. Each runs against a plain component that draws
// the same shapes with the framework's own calls in the same run; "vs_reference" is our mean over
// the reference's, "share_60Hz_percent" the share of one core that 60 frames a second would take.

#include "BenchSupport.h"

#include <ui/processing/CompressorGraph.h>
#include <ui/processing/NoiseGateGraph.h>
#include <ui/processing/OstrelExciterGraph.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int graphWidth = 195;
constexpr int graphHeight = 205;
const juce::Colour accent (0xffbdff00);

/** A level that wanders between -40 and -4 dB, as a meter's does with speech. */
float levelAt (int frame)
{
    const auto db = -22.0f + 18.0f * std::sin ((float) frame * 0.21f) * std::cos ((float) frame * 0.053f);
    return std::pow (10.0f, db / 20.0f);
}

/** Paints component into a cleared image once per iteration after step moved its inputs, and
    reports the times beside the other side of the comparison. */
template <typename Step>
void repaintEveryFrame (benchmark::State& state, juce::Component& component, const char* comparison,
                        benchsupport::Side side, Step&& step)
{
    juce::Image image (juce::Image::ARGB, graphWidth, graphHeight, true);
    int frame = 0;

    benchsupport::timeBlocks (state, comparison, side, [&]
    {
        step (frame++);
        image.clear (image.getBounds());
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    });

    state.counters["share_60Hz_percent"] = state.counters["mean_ns"] * 60.0 / 1.0e9 * 100.0;
}

const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

/** The gate graph's shapes drawn directly: a 65-point trace in two colours (open above the threshold
    line, closed below the hysteresis line) and two dashed lines. */
class PlainGate : public juce::Component
{
public:
    PlainGate() : points ((std::size_t) (graphWidth / 3), Point { (float) graphHeight, false }) {}

    void push (float y)
    {
        const auto open = y < thresholdY || (points.back().open && y < hysteresisY);
        points.erase (points.begin());
        points.push_back ({ y, open });
    }

    void paint (juce::Graphics& g) override
    {
        juce::Path open, closed;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            const auto x = (float) (3 * i);
            auto& path = points[i].open ? open : closed;
            if (i > 0 && points[i].open != points[i - 1].open)
                (points[i - 1].open ? open : closed).lineTo (x, points[i].y);
            if (i == 0 || points[i].open != points[i - 1].open)
                path.startNewSubPath (x, points[i].y);
            else
                path.lineTo (x, points[i].y);
        }
        g.setColour (accent);
        g.strokePath (open, stroke);
        g.setColour (juce::Colours::white);
        g.strokePath (closed, stroke);

        const float longDashes[] = { 8.0f, 8.0f };
        const float shortDashes[] = { 2.0f, 2.0f };
        g.setColour (juce::Colour (0xffeaeaea));
        g.drawDashedLine ({ 0.0f, thresholdY, (float) graphWidth, thresholdY }, longDashes, 2, 4.0f);
        g.drawDashedLine ({ 0.0f, hysteresisY, (float) graphWidth, hysteresisY }, shortDashes, 2, 4.0f);
    }

private:
    struct Point
    {
        float y;
        bool open;
    };

    // The lines of a -20 dB threshold with a hysteresis of 0.5, on the gate graph's 70 dB scale.
    static constexpr float thresholdY = graphHeight / 70.0f * 26.0f;
    static constexpr float hysteresisY = graphHeight / 70.0f * 41.0f;
    std::vector<Point> points;
};

/** The exciter graph's shape drawn directly: a 20-point trace with rounded corners, random in its
    two regions (the first and last five samples at the graph's tunes of 0.5) and flat between. */
class PlainTrace : public juce::Component
{
public:
    void rebuild (float gain)
    {
        const auto scale = juce::jlimit (0.25f, 1.0f, (20.0f * std::log10 (gain) + 60.0f) / 66.0f);
        const auto amplitude = 0.7f * (float) graphHeight / 3.0f * scale;

        trace.clear();
        trace.startNewSubPath (0.0f, graphHeight / 2.0f);
        for (int i = 0; i * 10 <= graphWidth; ++i)
        {
            const auto inRegion = i < 5 || i > 14;
            trace.lineTo ((float) (i * 10), graphHeight / 2.0f - (inRegion ? amplitude * random (engine) : 0.0f));
        }
        trace = trace.createPathWithRoundedCorners (6.0f);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (accent);
        g.strokePath (trace, stroke);
    }

private:
    juce::Path trace;
    std::mt19937 engine { 7 };
    std::uniform_real_distribution<float> random { 0.0f, 1.0f };
};

/** The compressor graph's shapes drawn directly: a 67-point curve with a bend and a disc on it. */
class PlainCurve : public juce::Component
{
public:
    PlainCurve()
    {
        for (int i = 0; i <= 66; ++i)
        {
            const auto in = (float) i - 60.0f;
            const auto out = in < -30.0f ? in : (in + 30.0f) / 4.0f - 30.0f;
            const juce::Point<float> p (175.0f / 66.0f * (float) i + 10.0f, 195.0f - 185.0f / 66.0f * (out + 60.0f));
            i == 0 ? curve.startNewSubPath (p) : curve.lineTo (p);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (accent);
        g.strokePath (curve, stroke);
        g.fillEllipse (juce::Rectangle<float> (20.0f, 20.0f).withCentre (disc));
    }

    juce::Path curve;
    juce::Point<float> disc;
};

void GateGraph_Scrolling (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    NoiseGateGraph graph (accent);
    graph.setSize (graphWidth, graphHeight);
    graph.threshold.set (-20.0f);
    graph.hysteresis.set (0.5f);
    graph.active.set (true);
    graph.stopTimer();   // the benchmark ticks it

    repaintEveryFrame (state, graph, "gate", benchsupport::Side::ours, [&] (int frame)
    {
        graph.level.set (levelAt (frame));
        graph.timerCallback();
    });
}

void GateGraph_PlainComponent (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    PlainGate plain;
    plain.setSize (graphWidth, graphHeight);

    repaintEveryFrame (state, plain, "gate", benchsupport::Side::reference, [&] (int frame)
    {
        plain.push (graphHeight - graphHeight * (20.0f * std::log10 (levelAt (frame)) + 60.0f) / 66.0f);
    });
}

void ExciterGraph_Trace (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    OstrelExciterGraph graph (accent);
    graph.setSize (graphWidth, graphHeight);
    graph.dunmorTune.set (0.5f);
    graph.veylaTune.set (0.5f);
    graph.dunmorDrive.set (0.7f);
    graph.veylaHarmonics.set (0.7f);
    graph.dunmorEnabled.set (true);
    graph.veylaEnabled.set (true);

    repaintEveryFrame (state, graph, "exciter", benchsupport::Side::ours, [&] (int frame)
    {
        graph.inputGain.set (levelAt (frame));
    });
}

void ExciterGraph_PlainComponent (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    PlainTrace plain;
    plain.setSize (graphWidth, graphHeight);

    repaintEveryFrame (state, plain, "exciter", benchsupport::Side::reference, [&] (int frame) { plain.rebuild (levelAt (frame)); });
}

void CompressorGraph_OperatingPoint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    CompressorGraph graph (accent);
    graph.setSize (graphWidth, graphHeight);
    graph.threshold.set (-30.0f);
    graph.ratio.set (4.0f);

    repaintEveryFrame (state, graph, "compressor", benchsupport::Side::ours, [&] (int frame)
    {
        graph.level.set (levelAt (frame));
    });
}

void CompressorGraph_PlainComponent (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread
    PlainCurve plain;
    plain.setSize (graphWidth, graphHeight);

    repaintEveryFrame (state, plain, "compressor", benchsupport::Side::reference, [&] (int frame)
    {
        const auto in = 20.0f * std::log10 (levelAt (frame));
        juce::Point<float> onCurve;
        plain.curve.getNearestPoint ({ 175.0f / 66.0f * (in + 60.0f) + 10.0f, 100.0f }, onCurve);
        plain.disc = onCurve;
    });
}
} // namespace

BENCHMARK (GateGraph_PlainComponent);
BENCHMARK (GateGraph_Scrolling);
BENCHMARK (ExciterGraph_PlainComponent);
BENCHMARK (ExciterGraph_Trace);
BENCHMARK (CompressorGraph_PlainComponent);
BENCHMARK (CompressorGraph_OperatingPoint);
