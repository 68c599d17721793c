// The level meter painted into images: what lights for a value, the hold marker, steps below a pixel,
// the two-bar layouts, and the readout of the real mixer's meter cells.
#include "UiImages.h"
#include "ViewRig.h"

#include <engine/FxBase.h>
#include <ui/main/MeterComponent.h>
#include <ui/main/MeterLevels.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using uitest::pixel;

// Compared exactly, so a pixel of the unlit track must have this very value.
constexpr juce::uint32 offColour = 0xff282828;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** The rows of column x that show anything but the unlit track. */
std::vector<int> litRows (const juce::Image& image, int x)
{
    // A transparent or background pixel also differs from the unlit track and would count as lit,
    // so x has to lie inside a bar. Column 7 is in the mono bar; with stereo on it falls in the
    // gap, and the tests use columns 1 and 11. Rows come out from top to bottom, so front() is the
    // highest lit one.
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (pixel (image, x, y) != offColour)
            rows.push_back (y);
    return rows;
}

/** The amplitude whose place on the default scale (-60..0 dB) is proportion p. */
float amplitudeAt (double p)
{
    // For example p = 0.5 is -30 dB, about 0.0316, and p = 1 is 1.0. The work is done in double so
    // that steps of a fraction of a pixel survive until the final cast.
    return (float) std::pow (10.0, (-60.0 + 60.0 * p) / 20.0);
}

// With 206 rows for 60 dB one decibel is about 3.4 rows, and the row numbers in the tests follow
// from that.
struct VerticalMeter
{
    VerticalMeter() { meter.setSize (14, 206); }
    juce::Image paint() { return uitest::paintComponent (meter); }
    MeterComponent meter { MeterComponent::vertical };
};
} // namespace

TEST (MeterComponent, ValuesLightTheBarFromTheBottom)
{
    // 0.5 is about -6.02 dB, which leaves 0.1003 of the bar unlit. Over 206 rows that is 20.7, so
    // the bar should start near row 21.
    const auto half = 1.0 - (gainToDecibels (0.5f) + 60.0) / 60.0;   // the unlit share at 0.5
    const struct
    {
        const char* label;
        float level;
        int firstLitRow;   // -1: nothing lit
    } cases[] = {
        { "1.0 fills the bar", 1.0f, 0 },
        { "0.5 lights from the row of its level", 0.5f, (int) std::lround (206.0 * half) },
        { "0.001 is -60 dB", 0.001f, -1 },
        { "0 is -100 dB", 0.0f, -1 },
        { "NaN is silence", notANumber, -1 },
        { "a negative amplitude is silence", -1.0f, -1 },
        { "-infinity is silence", -inf, -1 },
        { "+infinity is full scale", inf, 0 },
        { "2.0 is clamped to the top", 2.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new meter for each case: a used one keeps its last drawn level and may hold back a
        // small change.
        VerticalMeter m;
        m.meter.setLevels (c.level, c.level);
        const auto image = m.paint();
        const auto rows = litRows (image, 7);

        if (c.firstLitRow < 0)
        {
            EXPECT_TRUE (rows.empty());
            continue;
        }
        ASSERT_FALSE (rows.empty());
        // One row of tolerance covers the difference between rounding and truncating the level's
        // position.
        EXPECT_NEAR (rows.front(), c.firstLitRow, 1);
        EXPECT_EQ (rows.back(), 205);
        // The rows are distinct and ascending, so with the last one at 205 this count proves the
        // run unbroken: from row 21 it must be 185 rows.
        EXPECT_EQ ((int) rows.size(), 206 - rows.front()) << "lit without a gap to the bottom";
    }
}

TEST (MeterComponent, HoldMarkerSitsAtItsLevelAndNeedsAPositiveOne)
{
    const struct
    {
        const char* label;
        float hold;
        bool marker;
    } cases[] = {
        { "0.5 draws a marker", 0.5f, true },
        { "1.0 draws one at the top", 1.0f, true },
        { "-70 dB is below the scale", std::pow (10.0f, -3.5f), false },
        { "NaN draws none", notANumber, false },
        { "-infinity draws none", -inf, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        VerticalMeter m;
        // No level is set, so whatever shows up in the column is the marker alone.
        m.meter.setPeaks (c.hold, c.hold);
        const auto rows = litRows (m.paint(), 7);
        if (! c.marker)
        {
            EXPECT_TRUE (rows.empty());
            continue;
        }
        // Levels above 0 dB are held at the top of the scale. A hold of 0.5 gives p = 0.8997, and
        // 206 * p is cut to 185, so the marker covers rows 21 and 22.
        const auto p = (juce::jmin (0.0f, gainToDecibels (c.hold)) + 60.0f) / 60.0f;
        const auto top = 206 - (int) (206.0f * p);
        ASSERT_EQ (rows.size(), 2u);
        EXPECT_EQ (rows.front(), top);
        EXPECT_EQ (rows.back(), top + 1) << "markerThickness 2";
    }
}

TEST (MeterComponent, StepsBelowAPixelMoveTheBarOnlyOnceTheyAddUp)
{
    VerticalMeter m;
    m.meter.setLevels (amplitudeAt (0.5), 0.0f);
    const auto start = litRows (m.paint(), 7).size();

    // Four steps of 0.4 pixel: the first two change nothing, the third has gathered 1.2 pixels.
    const std::size_t expected[] = { start, start, start + 1, start + 1 };
    for (int step = 1; step <= 4; ++step)
    {
        SCOPED_TRACE (step);
        // The third step redraws at 1.2 pixels. The fourth, at 1.6, is only 0.4 past that, so the
        // bar stays. The meter has to measure from the level it last drew: measured from the last
        // one set, each step would be too small and a slow rise would never show.
        m.meter.setLevels (amplitudeAt (0.5 + step * 0.4 / 206.0), 0.0f);
        EXPECT_EQ (litRows (m.paint(), 7).size(), expected[step - 1]);
    }
}

TEST (MeterComponent, ColoursOfTheUnlitTrackTheQuietEndAndTheYellowBand)
{
    VerticalMeter m;
    EXPECT_FALSE (m.meter.isOpaque()) << "a transparent background";
    auto image = m.paint();
    EXPECT_EQ (pixel (image, 7, 100), offColour);

    m.meter.setLevels (1.0f, 0.0f);
    image = m.paint();
    uitest::saveForReview (image, "Meter-Full");
    // The gradient's end colours are met within 3, since a pixel's centre lies slightly inside the
    // bar's end.
    EXPECT_TRUE (uitest::colourNear (pixel (image, 7, 205), 0xff24ff00u, 3));
    // Row 35 is (206 - 35.5) / 206 = 0.83 of the way up, inside the flat yellow band, so this
    // colour can be compared exactly.
    EXPECT_EQ (pixel (image, 7, 35), 0xffffe600u) << "between the stops at 0.76 and 0.9 from the quiet end";
    EXPECT_TRUE (uitest::colourNear (pixel (image, 7, 0), 0xffff0000u, 3));

    // A coloured background makes the meter opaque and shows around the track.
    auto colours = m.meter.colours.get();
    // Changes a copy, which has to be set again before the meter sees the new background.
    colours.background = juce::Colour (0xff171717);
    m.meter.colours.set (colours);
    EXPECT_TRUE (m.meter.isOpaque());
    // Column 6 belongs to the bar in mono. In stereo the bars take columns 0 to 3 and 10 to 13,
    // which uncovers the background there.
    m.meter.stereo.set (true);
    EXPECT_EQ (pixel (m.paint(), 6, 100), 0xff171717u) << "the gap between the bars";
}

TEST (MeterComponent, ReversedWithARangeUpTo20dBShows20dBMoreFromTheTop)
{
    for (const bool reversed : { false, true })
    {
        SCOPED_TRACE (reversed);
        VerticalMeter m;
        m.meter.dbRange.set ({ -60.0f, 20.0f });
        m.meter.reversed.set (reversed);
        // On -60..20 dB this level is (-20 + 60) / 80 = 0.5 of the bar. Reversed, it is drawn 20
        // dB higher, at 0 dB, which is 60 / 80 = 0.75, and grows from the top.
        m.meter.setLevels (0.1f, 0.0f);   // -20 dB
        const auto rows = litRows (m.paint(), 7);
        ASSERT_FALSE (rows.empty());
        if (reversed)
        {
            EXPECT_EQ (rows.front(), 0);
            EXPECT_NEAR ((double) rows.size(), 0.75 * 206, 1.0);   // 0 dB on -60..20
        }
        else
        {
            EXPECT_EQ (rows.back(), 205);
            EXPECT_NEAR ((double) rows.size(), 0.5 * 206, 1.0);
        }
    }
}

TEST (MeterComponent, AMeterWithoutAreaPaintsNothing)
{
    MeterComponent meter (MeterComponent::vertical);
    meter.setSize (0, 0);
    // Full levels, markers and both bars are switched on, so a blank result can only be due to the
    // missing area.
    meter.setLevels (1.0f, 1.0f);
    meter.setPeaks (1.0f, 1.0f);
    meter.stereo.set (true);

    auto image = uitest::blankImage (10, 10);
    {
        // paint() is called directly on a separate 10 by 10 image, because a component without
        // area gives no image of its own to inspect. Stray drawing would show up in it.
        juce::Graphics g (image);
        meter.paint (g);
    }
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ (pixel (image, x, y), 0u);

    // Goes through a size with width but no height on the way, which the layout also has to
    // survive.
    meter.setSize (14, 0);
    meter.setSize (3, 206);   // narrower than the gap between two bars
    image = uitest::paintComponent (meter);
    EXPECT_EQ (pixel (image, 1, 100), 0u);
}

TEST (MeterComponent, HorizontalStereoMeterStacksItsBars)
{
    MeterComponent meter (MeterComponent::horizontal);
    meter.setSize (287, 21);
    meter.stereo.set (true);   // gap 5: bars of 8 rows at 0 and 13
    meter.setLevels (1.0f, 0.0f);
    auto image = uitest::paintComponent (meter);
    uitest::saveForReview (image, "Meter-HorizontalStereo");

    EXPECT_NE (pixel (image, 100, 4), offColour);
    // A transparent pixel would also pass the check above, so the alpha shows that the bar was
    // really painted.
    EXPECT_EQ (pixel (image, 100, 4) >> 24, 0xffu);
    EXPECT_EQ (pixel (image, 100, 10), 0u) << "the transparent gap";
    // With a gap of 5, (21 - 5) / 2 = 8 rows are left for each bar: rows 0 to 7 and 13 to 20, with
    // 8 to 12 between them. Rows 4 and 16 are inside the bars and row 20 is the last of the lower
    // one.
    EXPECT_EQ (pixel (image, 100, 16), offColour) << "bar 1 silent";
    EXPECT_TRUE (uitest::colourNear (pixel (image, 0, 4), 0xff24ff00u, 3)) << "quiet end on the left";

    meter.setLevels (0.0f, 1.0f);
    image = uitest::paintComponent (meter);
    EXPECT_EQ (pixel (image, 100, 4), offColour);
    EXPECT_NE (pixel (image, 100, 16), offColour);
    EXPECT_NE (pixel (image, 100, 20), offColour);
    EXPECT_EQ (pixel (image, 100, 12), 0u);
}

TEST (MeterLevels, FeedsBothBarsOnlyForAStereoPairAndTheFirstOtherwise)
{
    std::array<PeakMeterCell, 3> cells;
    for (auto& cell : cells)
    {
        // fastPeak feeds the bar and slowPeak the hold marker. The two differ, so both parts of
        // the meter have something to show.
        cell.fastPeak = 0.5f;
        cell.slowPeak = 0.7f;
    }

    VerticalMeter m;
    m.meter.stereo.set (true);   // bars at x 0..3 and 10..13
    const MeterLevels pair (&cells[0], 2);
    pair.applyTo (m.meter, true);
    auto image = m.paint();
    EXPECT_FALSE (litRows (image, 1).empty());
    EXPECT_FALSE (litRows (image, 11).empty());

    // The channel is mono: bar 1 empties and loses its marker.
    pair.applyTo (m.meter, false);
    image = m.paint();
    EXPECT_FALSE (litRows (image, 1).empty());
    // An empty column needs both the level and the hold of bar 1 cleared; a marker left over from
    // the stereo readout would still light two rows.
    EXPECT_TRUE (litRows (image, 11).empty());

    // Three pairs are no stereo readout; mono takes the first of them.
    VerticalMeter three;
    three.meter.stereo.set (true);
    const MeterLevels triple (cells.data(), 3);
    triple.applyTo (three.meter, true);
    // Asked for stereo with three cells, the readout leaves the meter untouched, bar 0 included.
    EXPECT_TRUE (litRows (three.paint(), 1).empty());
    triple.applyTo (three.meter, false);
    EXPECT_FALSE (litRows (three.paint(), 1).empty());

    // No cells: nothing to read and nothing fed.
    const MeterLevels none (nullptr);
    EXPECT_EQ (none.size(), 0u);
    VerticalMeter empty;
    none.applyTo (empty.meter, false);
    none.applyTo (empty.meter, true);
    EXPECT_TRUE (litRows (empty.paint(), 7).empty());
}

TEST (MeterLevels, ReadsTheRealMixersCellsAfterRenderedBlocks)
{
    uitest::ViewRig rig;
    auto& mixer = rig.getMixer();
    rig.addVirtualChannel (MixerChannelTypeMixora::music);
    rig.signal = uitest::ViewRig::tone (9, 440.0, 0.5f);
    rig.renderBlocks (50);

    const MeterLevels levels (mixer.getInputMeters (MixerChannelTypeMixora::music));
    ASSERT_EQ (levels.size(), 2u);
    // The same cells read without the readout. No block is rendered between the two reads, so the
    // values can be compared for equality.
    const auto* cells = mixer.getInputMeters (MixerChannelTypeMixora::music);
    for (std::size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (levels.get (i).hold, (*cells)[i].slowPeak.load());
        EXPECT_EQ (levels.get (i).level, (*cells)[i].fastPeak.load());
        EXPECT_GT (levels.get (i).level, 0.05f);
    }

    VerticalMeter m;
    m.meter.stereo.set (true);
    levels.applyTo (m.meter, true);
    const auto image = m.paint();
    uitest::saveForReview (image, "Meter-Music");
    // More than 100 of 206 rows means the level reaches roughly -30 dB or higher on the default
    // scale, in both bars.
    EXPECT_GT (litRows (image, 1).size(), 100u);
    EXPECT_GT (litRows (image, 11).size(), 100u);

    EXPECT_EQ (MeterLevels (mixer.getInputMeters (MixerChannelTypeMixora::stream)).size(), 0u) << "no input, no cells";
    EXPECT_EQ (MeterLevels (&mixer.masterMeters).size(), 2u);
}
