// The compressor, noise-gate, exciter and panning graphs at the pages' size, painted in process.
#include "ProcessingViewTest.h"
#include "UiImages.h"

#include <support/MessageLoop.h>
#include <ui/processing/CompressorGraph.h>
#include <ui/processing/NoiseGateGraph.h>
#include <ui/processing/OstrelExciterGraph.h>
#include <ui/processing/PanningGraph.h>

#include <algorithm>
#include <cmath>

namespace
{
using uitest::pixel;

constexpr int graphWidth = 195;
constexpr int graphHeight = 205;

// Turns decibels into the linear gain that the level and input gain properties take: -20 dB gives
// 0.1, and -6 dB about 0.5.
float gainOf (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

class DynamicsGraphsTest : public uitest::ProcessingViewTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The graphs then get their size before a test sets any
        // value, so activating the gate finds room for its history at once.
        uitest::ProcessingViewTest::SetUp();
        for (auto* c : std::initializer_list<juce::Component*> { &compressor, &gate, &exciter, &panning })
            c->setSize (graphWidth, graphHeight);
    }

    /** The input level a column of the compressor graph stands for. */
    float levelAtColumn (float x) const
    {
        // The curve is inset by 10 px at each side and spans 66 dB: column 10 is -60 dB, and
        // column 185 is -60 + 175 x 66 / 175 = 6 dB.
        return (x - 10.0f) * 66.0f / (float) (graphWidth - 20) - 60.0f;
    }

    CompressorGraph compressor { uitest::accent };
    NoiseGateGraph gate { uitest::accent };
    OstrelExciterGraph exciter { uitest::accent };
    PanningGraph panning { uitest::accent };
};

TEST_F (DynamicsGraphsTest, CompressorAtRatioOneIsTheMakeUpLine)
{
    compressor.threshold.set (-20.0f);
    compressor.makeupGain.set (3.0f);
    compressor.ratio.set (1.0f);

    // Every point, the knee's control point included, lies on out = in + 3.
    const auto points = uitest::pathPoints (compressor.getCurve());
    // Keeps the loop below from passing on an empty path, and makes front() and back() valid.
    ASSERT_GT (points.size(), 10u);
    for (const auto& p : points)
        EXPECT_NEAR (p.y, compressor.yOfLevel (levelAtColumn (p.x) + 3.0f), 1.0e-3f) << p.x;

    EXPECT_FLOAT_EQ (points.front().x, 10.0f);
    EXPECT_FLOAT_EQ (points.back().x, graphWidth - 10.0f);
}

TEST_F (DynamicsGraphsTest, CompressorKneeAndOperatingPoint)
{
    compressor.threshold.set (-30.0f);
    compressor.ratio.set (4.0f);

    // Levels outside the curve's range are held at its first or last point. In between, the
    // operating point sits on a point of the curve and not on the exact level, which is why -45 dB
    // is expected at -43.
    const struct { const char* label; float levelDb; float expectedIn; } cases[] = {
        { "far below the curve: the first point", -100.0f, -60.0f },
        { "far above: the last point", 40.0f, 6.0f },
        { "below the threshold: the last point within 2 dB, on the knee's start", -45.0f, -43.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        compressor.level.set (gainOf (c.levelDb));
        const auto point = compressor.getOperatingPoint();
        EXPECT_NEAR (point.x, compressor.xOfLevel (c.expectedIn), 1.5f);
        // Below the threshold the output equals the input; above it the excess is divided by the
        // ratio. An input of 6 dB is 36 dB over, so it comes out at 36 / 4 - 30 = -21 dB.
        const auto out = c.expectedIn < -30.0f ? c.expectedIn : (c.expectedIn + 30.0f) / 4.0f - 30.0f;
        // At 175 px for 66 dB a decibel is about 2.65 px wide, so the horizontal tolerance of 1.5
        // px is a little over half a decibel.
        EXPECT_NEAR (point.y, compressor.yOfLevel (out), 1.5f);
    }

    const auto image = uitest::paintComponent (compressor);
    uitest::saveForReview (image, "CompressorGraph");
    const auto disc = compressor.getOperatingPoint();
    EXPECT_EQ (pixel (image, (int) disc.x, (int) disc.y), 0xffbdff00u);

    // Above the knee the curve runs at a quarter of the slope.
    const auto right = uitest::pathPoints (compressor.getCurve()).back();
    EXPECT_NEAR (right.y, compressor.yOfLevel (36.0f / 4.0f - 30.0f), 1.0e-3f);
    EXPECT_EQ (pixel (image, (int) right.x - 2, (int) right.y), 0xffbdff00u);
}

TEST_F (DynamicsGraphsTest, CompressorAtRatioZeroHasNoCurve)
{
    compressor.ratio.set (2.0f);
    compressor.level.set (gainOf (-10.0f));
    // Taken while the ratio still gives a curve. A ratio of 0 removes the curve but must leave the
    // operating point where it was.
    const auto disc = compressor.getOperatingPoint();
    ASSERT_FALSE (compressor.getCurve().isEmpty());

    compressor.ratio.set (0.0f);
    EXPECT_TRUE (compressor.getCurve().isEmpty());
    EXPECT_EQ (compressor.getOperatingPoint(), disc);

    compressor.setSize (300, 300);   // a resize recomputes, and still draws nothing
    EXPECT_TRUE (compressor.getCurve().isEmpty());
}

TEST_F (DynamicsGraphsTest, GateActivatedAtThePageWidth)
{
    gate.threshold.set (-30.0f);
    gate.active.set (true);

    // Held by reference, so the checks further down see the points the timer adds while the
    // message loop runs.
    const auto& history = gate.getHistory();
    // One point for every 3 px: 195 / 3 = 65. Sharing five seconds among them gives 5000 / 65 =
    // 76.9, cut to a timer interval of 76 ms. A new history starts closed and on the bottom edge.
    EXPECT_EQ (history.size(), 65u);
    EXPECT_TRUE (std::all_of (history.begin(), history.end(), [] (auto p) { return p.y == (float) graphHeight && ! p.open; }));
    EXPECT_TRUE (gate.isTimerRunning());
    EXPECT_EQ (gate.getTimerInterval(), 76);

    // Held above the threshold, the whole trace is coloured after the five seconds the width holds.
    gate.level.set (gainOf (-6.0f));
    const auto allOpen = [&] { return std::all_of (history.begin(), history.end(), [] (auto p) { return p.open; }); };
    // Replacing all 65 points takes about 65 x 76 = 4940 ms, so the limit of 20 seconds leaves
    // room for a slow machine. The size check that follows shows that old points leave as new ones
    // arrive.
    EXPECT_TRUE (testsupport::runMessageLoopUntil (allOpen, 20000));
    EXPECT_EQ (history.size(), 65u);

    const auto image = uitest::paintComponent (gate);
    uitest::saveForReview (image, "NoiseGateGraph-Open");
    // The level was constant while the history filled, so the trace is a horizontal line and one
    // row serves for every column.
    const auto traceY = (int) history.back().y;
    for (int x = 3; x < graphWidth - 6; x += 12)
        EXPECT_EQ (pixel (image, x, traceY), 0xffbdff00u) << x;

    gate.active.set (false);
    EXPECT_FALSE (gate.isTimerRunning());
    EXPECT_EQ (history.size(), 65u);   // frozen, not cleared
}

TEST_F (DynamicsGraphsTest, GateHysteresisHoldsTheStateBetweenTheLines)
{
    gate.threshold.set (-20.0f);
    // The gate opens above -20 dB and closes below -35 dB. A level of -26 dB lies between the two
    // and keeps whichever state came before.
    gate.hysteresis.set (0.5f);   // closes 15 dB below the threshold
    gate.active.set (true);

    // The trace's scale is the table's 66 dB, the lines' 70 dB: levels are chosen well clear of both.
    const struct { const char* label; float levelDb; bool open; } steps[] = {
        { "below both lines", -60.0f, false },
        { "between the lines, after closed", -26.0f, false },
        { "above the threshold", -5.0f, true },
        { "between the lines, after open", -26.0f, true },
        { "below the hysteresis line", -50.0f, false },
        { "between again", -26.0f, false },
    };

    // The order of the steps matters, since each starts from the state the last one left: -26 dB
    // appears three times and is open only after -5 dB.
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.label);
        gate.level.set (gainOf (s.levelDb));
        // Called directly so that exactly one point is added per step; the message loop does not
        // run here, so the timer adds none of its own.
        gate.timerCallback();
        EXPECT_EQ (gate.getHistory().back().open, s.open);
    }

    gate.hysteresis.set (0.0f);
    EXPECT_EQ (gate.getHysteresisY(), gate.getThresholdY());
    // The lines' scale has 6 dB at the top, so a threshold of -20 dB lies 26 dB down: 205 / 70 x
    // 26 = about 76 px.
    EXPECT_NEAR (gate.getThresholdY(), graphHeight / 70.0f * 26.0f, 1.0e-3f);

    gate.active.set (false);
    gate.threshold.set (-40.0f);   // lines stay while inactive
    // At -40 dB the line would move to 205 / 70 x 46 = about 135 px; the old position shows that
    // the change was not taken up.
    EXPECT_NEAR (gate.getThresholdY(), graphHeight / 70.0f * 26.0f, 1.0e-3f);
}

TEST_F (DynamicsGraphsTest, GateActivatedBeforeItHasRoomStartsWhenResized)
{
    // Both widths are below the 3 px that one history point needs, so activation leaves the
    // history empty and the timer stopped.
    for (const auto width : { 0, 2 })
    {
        SCOPED_TRACE (width);
        NoiseGateGraph g { uitest::accent };
        g.setSize (width, width);
        g.active.set (true);
        EXPECT_TRUE (g.getHistory().empty());
        EXPECT_FALSE (g.isTimerRunning());
        // A tick with no history must be harmless, and must not start one.
        g.timerCallback();
        if (width > 0)
        {
            EXPECT_TRUE (uitest::paintComponent (g).isValid());
        }

        // Activation is remembered: the first resize with enough room fills the history and starts
        // the timer, without active being set again.
        g.setSize (graphWidth, graphHeight);
        EXPECT_TRUE (g.isTimerRunning());
        EXPECT_EQ (g.getTimerInterval(), 76);
        EXPECT_EQ (g.getHistory().size(), 65u);

        g.active.set (false);
        // A resize starts the timer only for an active gate.
        g.setSize (graphWidth + 30, graphHeight);
        EXPECT_FALSE (g.isTimerRunning());
    }
}

TEST_F (DynamicsGraphsTest, ExciterWithBothOffIsFlat)
{
    exciter.dunmorDrive.set (1.0f);
    exciter.veylaHarmonics.set (1.0f);
    exciter.inputGain.set (gainOf (-3.0f));
    // Full drive and harmonics have no effect while both enabling flags are off, so each point
    // stays on the centre line at 102.5.
    for (const auto& p : uitest::pathPoints (exciter.getTrace()))
        EXPECT_FLOAT_EQ (p.y, graphHeight / 2.0f);
}

TEST_F (DynamicsGraphsTest, ExciterKeepsTheSamplesOfTheRegionsAChangeLeaves)
{
    exciter.dunmorTune.set (0.5f);
    exciter.veylaTune.set (0.5f);
    exciter.dunmorDrive.set (0.8f);
    exciter.veylaHarmonics.set (0.8f);
    exciter.dunmorEnabled.set (true);
    exciter.veylaEnabled.set (true);

    // Low region: t < 0.4 W x 0.5 + 10 = 49, samples 0..4; high region: t > 185 - 39, samples 15..19.
    const auto samples = exciter.getSamples();
    // Samples stand 10 px apart from 0 to 190, which makes 19 + 1 = 20. The fixed offsets 5 and 15
    // used below rely on this count.
    ASSERT_EQ (samples.size(), graphWidth / 10 + 1u);
    const auto low = [] (const std::vector<float>& s) { return std::vector<float> (s.begin(), s.begin() + 5); };
    const auto high = [] (const std::vector<float>& s) { return std::vector<float> (s.begin() + 15, s.end()); };
    const auto middle = [] (const std::vector<float>& s) { return std::vector<float> (s.begin() + 5, s.begin() + 15); };
    EXPECT_TRUE (std::all_of (samples.begin() + 5, samples.begin() + 15, [] (float s) { return s == 0.0f; }));

    exciter.dunmorDrive.set (0.3f);   // a new amplitude only
    EXPECT_EQ (exciter.getSamples(), samples);

    // The region's edge moves by 0.4 x 195 x 0.05 = 3.9 px from 146. That passes no sample, as the
    // nearest are at 140 and 150, so the middle ones stay 0.
    exciter.veylaTune.set (0.55f);    // new high samples; the low ones stay
    EXPECT_EQ (low (exciter.getSamples()), low (samples));
    EXPECT_EQ (middle (exciter.getSamples()), middle (samples));
    // Taken again because the high samples may differ from the first copy after the change of
    // tune.
    const auto afterHigh = exciter.getSamples();

    // The low region now ends at 0.4 x 195 x 0.45 + 10 = 45.1, which still holds samples 0 to 4.
    exciter.dunmorTune.set (0.45f);   // new low samples; the high ones stay
    EXPECT_EQ (high (exciter.getSamples()), high (afterHigh));

    for (const auto s : exciter.getSamples())
    {
        EXPECT_GE (s, 0.0f);
        EXPECT_LE (s, 1.0f);
    }
}

TEST_F (DynamicsGraphsTest, ExciterOverlapTakesTheLowRegionsAmplitude)
{
    // At 80 px the low region is t < 0.4 x 80 + 10 = 42 and the high one t > 70 - 32 = 38: both hold
    // the sample at 40. A drive of 0 keeps it on the centre line whatever the harmonics.
    exciter.setSize (80, graphHeight);
    exciter.dunmorTune.set (1.0f);
    exciter.veylaHarmonics.set (1.0f);
    exciter.dunmorEnabled.set (true);
    exciter.veylaEnabled.set (true);

    const auto points = uitest::pathPoints (exciter.getTrace());
    for (const auto& p : points)
        if (p.x <= 40.0f)
        {
            EXPECT_FLOAT_EQ (p.y, graphHeight / 2.0f) << p.x;
        }

    // Shows that the high region is really drawn, so the flat part on the left is not just an
    // empty trace. Smaller y is higher up.
    EXPECT_TRUE (std::any_of (points.begin(), points.end(), [] (auto p) { return p.y < graphHeight / 2.0f - 1.0f; }));
}

TEST_F (DynamicsGraphsTest, WideExciterKeepsASamplePerTenPixels)
{
    exciter.setSize (1200, graphHeight);
    // 1200 / 10 + 1 = 121: the number of samples follows the width and has no fixed limit at this
    // size.
    EXPECT_EQ (exciter.getSamples().size(), 121u);

    exciter.dunmorTune.set (1.0f);
    exciter.veylaTune.set (0.0f);
    exciter.dunmorDrive.set (1.0f);
    exciter.veylaHarmonics.set (1.0f);
    exciter.dunmorEnabled.set (true);
    exciter.veylaEnabled.set (true);
    exciter.inputGain.set (0.5f);

    const auto points = uitest::pathPoints (exciter.getTrace());
    EXPECT_NEAR (points.back().x, 1200.0f, 0.01f);
    EXPECT_EQ (uitest::undrawablePoints (exciter.getTrace()), 0);

    exciter.setSize (90, graphHeight);
    // Set after shrinking, so the trace has to be worked out with the shorter set of 10 samples
    // while both regions are enabled.
    exciter.inputGain.set (0.1f);
    EXPECT_EQ (exciter.getSamples().size(), 10u);
}

TEST_F (DynamicsGraphsTest, PanBarGrowsFromTheCentre)
{
    // Inner area 165 x 175 from (15, 15); the bar is 35 high in its middle, the centre line at 96..97.
    const struct { float pan; int percent; int firstLit, lastLit; } cases[] = {
        { 0.5f, 0, -1, -1 },
        { 0.0f, -100, 15, 95 },
        { 1.0f, 100, 98, 179 },
        { 0.75f, 50, 98, 138 },
        { 0.25f, -50, 56, 95 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pan);
        panning.pan.set (c.pan);
        EXPECT_EQ (panning.getPanPercent(), c.percent);

        const auto image = uitest::paintComponent (panning);
        uitest::saveForReview (image, "PanningGraph-" + juce::String (c.percent));

        for (int x = 0; x < graphWidth; ++x)
        {
            // The centre line is tested first because it stays visible over the bar at every pan.
            const auto expected = x == 96 || x == 97 ? 0xff414141u : (x >= c.firstLit && x <= c.lastLit ? 0xffbdff00u : 0u);
            EXPECT_EQ (pixel (image, x, 100), expected) << x;
        }
        // The bar starts at row 15 + (175 - 35) / 2 = 85, so row 84 is just above it. Column 60
        // lies within the bar's width for the two pans to the left.
        EXPECT_EQ (pixel (image, 60, 84), 0u);    // above the bar
        EXPECT_EQ (pixel (image, 96, 20), 0xff414141u);
    }
}

TEST_F (DynamicsGraphsTest, ValuesNoKnobGivesStayDrawable)
{
    // These settings give the compressor a curve, the gate a history and the exciter two active
    // regions, so that the values below reach the drawing code.
    compressor.threshold.set (-20.0f);
    compressor.ratio.set (3.0f);
    gate.active.set (true);
    exciter.dunmorEnabled.set (true);
    exciter.veylaEnabled.set (true);

    LocalProperty<float>* inputs[] = { &compressor.threshold, &compressor.ratio, &compressor.makeupGain, &compressor.level,
                                       &gate.threshold, &gate.hysteresis, &gate.level,
                                       &exciter.dunmorDrive, &exciter.dunmorTune, &exciter.veylaHarmonics, &exciter.veylaTune,
                                       &exciter.inputGain, &panning.pan };

    for (std::size_t i = 0; i < std::size (inputs); ++i)
    {
        for (const auto v : uitest::badValues)
        {
            SCOPED_TRACE (juce::String (v) + " into input " + juce::String ((int) i));
            const auto previous = inputs[i]->get();
            inputs[i]->set (v);
            // Makes the gate take the current level into its history, which is checked point by
            // point below.
            gate.timerCallback();

            EXPECT_EQ (uitest::undrawablePoints (compressor.getCurve()), 0);
            EXPECT_TRUE (uitest::drawable (compressor.getOperatingPoint()));
            EXPECT_TRUE (uitest::drawable ({ 0.0f, gate.getThresholdY() }));
            EXPECT_TRUE (uitest::drawable ({ 0.0f, gate.getHysteresisY() }));
            for (const auto& p : gate.getHistory())
                EXPECT_TRUE (uitest::drawable ({ 0.0f, p.y }));
            EXPECT_EQ (uitest::undrawablePoints (exciter.getTrace()), 0);
            EXPECT_GE (panning.getPanPercent(), -100);
            EXPECT_LE (panning.getPanPercent(), 100);

            for (auto* c : std::initializer_list<juce::Component*> { &compressor, &gate, &exciter, &panning })
                EXPECT_TRUE (uitest::paintComponent (*c).isValid());

            // Restored so that each value is tried in one input at a time, with the others as they
            // were set above.
            inputs[i]->set (previous);
        }
    }
}
} // namespace
