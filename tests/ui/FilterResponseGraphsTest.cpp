// The equaliser, high-pass and de-esser graphs at the pages' size, painted in process: the curves'
// shapes, the discs, the inputs they ignore and the values no knob would give.
#include "ProcessingViewTest.h"
#include "UiImages.h"

#include <ui/processing/DeesserGraph.h>
#include <ui/processing/EqGraph.h>
#include <ui/processing/HighPassGraph.h>

#include <cmath>

namespace
{
using uitest::pixel;

constexpr int graphWidth = 195;
constexpr int graphHeight = 205;

// The column of a frequency on a logarithmic axis that starts at 20 Hz in column 0 and ends at 20
// * 1100 = 22000 Hz in column 195. 1000 Hz gives 195 * ln 50 / ln 1100, about 108.9.
float columnOf (float f)
{
    return (float) graphWidth * std::log (f / 20.0f) / std::log (1100.0f);
}

// Turns a linear magnitude into decibels, so that responses can be compared with the gains that
// were set: 2 gives about 6.02. The magnitude must be above 0.
float db (float magnitude)
{
    return 20.0f * std::log10 (magnitude);
}

class FilterResponseGraphsTest : public uitest::ProcessingViewTest
{
protected:
    void SetUp() override
    {
        uitest::ProcessingViewTest::SetUp();
        for (auto* c : std::initializer_list<juce::Component*> { &eq, &highPass, &deesser })
            c->setSize (graphWidth, graphHeight);
    }

    /** Gives every band of the equaliser a place and a width, switched off. */
    void placeBands()
    {
        // Gains and switches are left alone, so a test sets those of the bands it wants to hear
        // from after this call.
        eq.lowFrequency.set (100.0f);
        eq.lowQ.set (0.7f);
        eq.midFrequency.set (1000.0f);
        eq.midQ.set (1.0f);
        eq.highFrequency.set (8000.0f);
        eq.highQ.set (0.7f);
    }

    EqGraph eq { uitest::accent };
    HighPassGraph highPass { uitest::accent };
    DeesserGraph deesser { uitest::accent };
};

TEST_F (FilterResponseGraphsTest, EqualiserWithEveryBandOffIsTheZeroLine)
{
    placeBands();
    // A gain on a band that is off: the curve must stay flat and no disc may appear, which shows
    // that the switch decides and not the gain.
    eq.midGain.set (9.0f);

    const auto image = uitest::paintComponent (eq);
    uitest::saveForReview (image, "EqGraph-AllOff");

    EXPECT_TRUE (eq.getDiscCentres().empty());
    for (const auto& p : uitest::pathPoints (eq.createCurve()))
        EXPECT_FLOAT_EQ (p.y, graphHeight / 2.0f);

    // Row 102 is the middle of 205. The rows 6 above and below must be empty, so the line is thin;
    // the outermost two columns are not sampled.
    for (int x = 2; x < graphWidth - 2; x += 7)
    {
        SCOPED_TRACE (x);
        EXPECT_EQ (pixel (image, x, graphHeight / 2), 0xffbdff00u);
        EXPECT_EQ (pixel (image, x, graphHeight / 2 - 6), 0u);
        EXPECT_EQ (pixel (image, x, graphHeight / 2 + 6), 0u);
    }
}

TEST_F (FilterResponseGraphsTest, EqualiserBandAtTwelveDecibelsTouchesTheTop)
{
    placeBands();
    eq.midOn.set (true);
    eq.midGain.set (12.0f);

    EXPECT_NEAR (db (eq.responseAt (1000.0f)), 12.0f, 0.01f);
    const auto discs = eq.getDiscCentres();
    ASSERT_EQ (discs.size(), 1u);
    EXPECT_NEAR (discs[0].x, columnOf (1000.0f), 0.01f);
    // The vertical scale puts 0 dB at half the height and +12 dB at y = 0, so 12 dB take up 102.5
    // pixels.
    EXPECT_NEAR (discs[0].y, 0.0f, 0.05f);

    const auto image = uitest::paintComponent (eq);
    uitest::saveForReview (image, "EqGraph-MidBoost");
    const auto x = (int) columnOf (1000.0f);
    EXPECT_EQ (pixel (image, x, 1), 0xffbdff00u);
    EXPECT_EQ (pixel (image, x, 6), 0xffbdff00u);    // the 15 px disc, half above the edge
    // The disc is centred on the top edge with a radius of 7.5, so row 12 lies below it, and the
    // curve itself is up at the edge in this column.
    EXPECT_EQ (pixel (image, x, 12), 0u);
    EXPECT_EQ (pixel (image, 3, graphHeight / 2), 0xffbdff00u);   // far from the band: 0 dB
}

TEST_F (FilterResponseGraphsTest, EqualiserBandsAddUpAndLiftEachOthersDiscs)
{
    placeBands();
    eq.lowFrequency.set (700.0f);
    eq.lowGain.set (6.0f);
    eq.midFrequency.set (1400.0f);
    eq.midGain.set (6.0f);
    eq.midOn.set (true);
    // Taken while the low band is still off: its frequency and gain are set already but must not
    // count yet. The mid disc stands at its own 6 dB, about y = 51.
    const auto alone = eq.getDiscCentres();

    eq.lowOn.set (true);
    const auto together = eq.getDiscCentres();
    ASSERT_EQ (alone.size(), 1u);
    ASSERT_EQ (together.size(), 2u);
    // The mid band's disc stays first in the list once the low band is on: its x is unchanged,
    // whereas a disc at 700 Hz would lie further left.
    EXPECT_EQ (together[0].x, alone[0].x);
    EXPECT_LT (together[0].y, alone[0].y - 5.0f);   // the mid disc rides on the low band's boost

    // Past +12 dB the table holds the curve on the top edge.
    eq.lowGain.set (12.0f);
    eq.midGain.set (12.0f);
    eq.lowFrequency.set (1000.0f);
    eq.midFrequency.set (1000.0f);
    // Two bands of 12 dB on the same frequency add up to 24 dB. The response reports the full sum;
    // only the drawn position is held at the edge, so both discs end up at y = 0.
    EXPECT_NEAR (db (eq.responseAt (1000.0f)), 24.0f, 0.02f);
    for (const auto& d : eq.getDiscCentres())
        EXPECT_EQ (d.y, 0.0f);
}

TEST_F (FilterResponseGraphsTest, HighPassSlopeRaisesTheResponse)
{
    highPass.frequency.set (100.0f);
    highPass.slope.set (6.0f);
    const auto six = db (highPass.responseAt (30.0f));
    const auto sixAbove = db (highPass.responseAt (5000.0f));
    highPass.slope.set (24.0f);
    const auto twentyFour = db (highPass.responseAt (30.0f));

    EXPECT_LT (six, -15.0f);
    // Four times the slope raises the magnitude to its fourth power, which multiplies the decibels
    // by four: -20 dB at slope 6 would become -80 dB at slope 24. The tolerance is one percent of
    // the smaller figure.
    EXPECT_NEAR (twentyFour, 4.0f * six, 0.01f * std::abs (six));
    EXPECT_NEAR (sixAbove, 0.0f, 0.01f);

    const auto image = uitest::paintComponent (highPass);
    uitest::saveForReview (image, "HighPassGraph-24");
    EXPECT_EQ (pixel (image, graphWidth - 20, graphHeight / 2), 0xffbdff00u);     // flat above the corner
    EXPECT_EQ (pixel (image, graphWidth - 20, graphHeight / 2 - 8), 0u);
    // Column 30 is about 59 Hz, below the 100 Hz corner, where the curve has already dropped away
    // from the middle row.
    EXPECT_TRUE (uitest::colourNear (pixel (image, 30, graphHeight / 2), 0x805f5f5fu));   // the 0 dB bar, left bare
}

TEST_F (FilterResponseGraphsTest, DeesserDipsByTheRatioAtTheMarker)
{
    deesser.threshold.set (-20.0f);
    deesser.ratio.set (10.0f);
    deesser.frequency.set (5000.0f);
    EXPECT_TRUE (deesser.getCurve().isEmpty());   // inactive: nothing built

    deesser.active.set (true);
    const auto marker = deesser.getMarker();
    // 5000 Hz is 250 times the axis start of 20 Hz, which puts the marker near column 153.7.
    EXPECT_NEAR (marker.x, graphWidth * std::log (250.0f) / std::log (1100.0f), 0.01f);

    // 20 Hz is far from the cut: the flat response; the marker lies 10 dB of the 24 dB scale lower.
    const auto flatY = uitest::pathPoints (deesser.getCurve()).front().y;
    // A ratio of 10 makes a dip of 10 dB; on a scale of 24 dB over 205 pixels that is about 85.4
    // pixels.
    EXPECT_NEAR (marker.y - flatY, graphHeight * 10.0f / 24.0f, 0.5f);

    // y grows downwards, so the deepest point of the dip is the largest y. It must meet the
    // marker, which shows that the marker sits at the bottom of the curve.
    auto lowest = flatY;
    for (const auto& p : uitest::pathPoints (deesser.getCurve()))
        lowest = std::max (lowest, p.y);
    EXPECT_NEAR (lowest, marker.y, 1.0f);

    const auto image = uitest::paintComponent (deesser);
    uitest::saveForReview (image, "DeesserGraph-Ratio10");
    EXPECT_EQ (pixel (image, (int) marker.x, (int) marker.y), 0xffbdff00u);
    // Five pixels right and five up is about 7.1 from the centre, within the radius of 10 but away
    // from the curve.
    EXPECT_EQ (pixel (image, (int) marker.x + 5, (int) marker.y - 5), 0xffbdff00u);   // inside the 20 px disc
}

TEST_F (FilterResponseGraphsTest, DeesserFollowsOnlyWhileActive)
{
    deesser.active.set (true);
    deesser.ratio.set (4.0f);
    deesser.frequency.set (6000.0f);
    deesser.threshold.set (-30.0f);
    const auto before = deesser.getCurve();
    const auto marker = deesser.getMarker();

    // Inputs changed while inactive must not reach the curve or the marker: both stay as they were
    // for 6000 Hz.
    deesser.active.set (false);
    deesser.ratio.set (10.0f);
    deesser.frequency.set (2000.0f);
    EXPECT_EQ (deesser.getCurve(), before);
    EXPECT_EQ (deesser.getMarker(), marker);

    // A resize keeps the curve until the next input change.
    deesser.active.set (true);
    // Switching back on builds from the values stored meanwhile, so the marker moves to 2000 Hz
    // without another input change.
    const auto rebuilt = deesser.getCurve();
    EXPECT_NE (rebuilt, before);
    EXPECT_NEAR (deesser.getMarker().x, columnOf (2000.0f), 0.01f);

    deesser.setSize (300, graphHeight);
    EXPECT_EQ (deesser.getCurve(), rebuilt);
    // Any input change rebuilds against the new width. 2000 Hz is 100 times the axis start, so the
    // marker moves from about column 128 to about 197.
    deesser.threshold.set (-29.0f);
    EXPECT_NEAR (deesser.getMarker().x, 300.0f * std::log (100.0f) / std::log (1100.0f), 0.01f);
}

TEST_F (FilterResponseGraphsTest, ValuesNoKnobGivesStayDrawable)
{
    placeBands();
    eq.lowOn.set (true);
    eq.midOn.set (true);
    eq.highOn.set (true);
    // Everything is switched on first, because a band or de-esser that is off ignores its inputs
    // and would hide a bad value.
    deesser.active.set (true);

    LocalProperty<float>* inputs[] = { &eq.lowFrequency, &eq.lowQ, &eq.lowGain, &eq.midFrequency, &eq.midQ, &eq.midGain,
                                       &eq.highFrequency, &eq.highQ, &eq.highGain, &highPass.frequency, &highPass.slope,
                                       &deesser.threshold, &deesser.ratio, &deesser.frequency };

    for (std::size_t i = 0; i < std::size (inputs); ++i)
    {
        auto* input = inputs[i];

        for (const auto v : uitest::badValues)
        {
            SCOPED_TRACE (juce::String (v) + " into input " + juce::String ((int) i));
            // One input at a time goes bad: the old value is put back at the end of the round, so
            // a failure points at the input named in the trace.
            const auto previous = input->get();
            input->set (v);

            // The geometry is checked before painting, since a point that is not finite could
            // vanish in the picture without a trace.
            EXPECT_EQ (uitest::undrawablePoints (eq.createCurve()), 0);
            for (const auto& d : eq.getDiscCentres())
                EXPECT_TRUE (uitest::drawable (d));
            EXPECT_EQ (uitest::undrawablePoints (highPass.createCurve()), 0);
            EXPECT_EQ (uitest::undrawablePoints (deesser.getCurve()), 0);
            EXPECT_TRUE (uitest::drawable (deesser.getMarker()));

            for (auto* c : std::initializer_list<juce::Component*> { &eq, &highPass, &deesser })
                EXPECT_TRUE (uitest::paintComponent (*c).isValid());

            input->set (previous);
        }
    }
}

TEST_F (FilterResponseGraphsTest, BandsNotYetPlacedDrawTheFlatLine)
{
    // A page that switches a band on before its values arrive: frequency, Q and gain still 0.
    eq.midOn.set (true);
    eq.lowOn.set (true);
    // Even with a gain of 3 dB, a band whose frequency and Q are 0 must add nothing to the curve.
    eq.lowGain.set (3.0f);
    for (const auto& p : uitest::pathPoints (eq.createCurve()))
        EXPECT_FLOAT_EQ (p.y, graphHeight / 2.0f);

    highPass.slope.set (12.0f);
    highPass.frequency.set (100.0f);
    // Going through 100 Hz first gives the graph a real slope, so the step to 0 must bring the
    // flat line back and not keep the earlier shape.
    highPass.frequency.set (0.0f);
    for (const auto& p : uitest::pathPoints (highPass.createCurve()))
        EXPECT_NEAR (p.y, graphHeight / 2.0f, 0.01f);
}
} // namespace
