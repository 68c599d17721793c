// The processing knobs: their laws and texts, what they do with values no knob would give, their
// layout and their drawing, painted in process.
#include "ProcessingViewTest.h"
#include "UiImages.h"

#include <ui/processing/AttackRotary.h>
#include <ui/processing/FrequencyRotary.h>
#include <ui/processing/GateRangeRotary.h>
#include <ui/processing/HysteresisRotary.h>
#include <ui/processing/PanRotary.h>
#include <ui/processing/ParameterRotary.h>
#include <ui/processing/RatioRotary.h>
#include <ui/processing/SlopeRotary.h>

#include <functional>
#include <memory>

namespace
{
using uitest::pixel;

using KnobFactory = std::function<std::unique_ptr<ParameterRotary>()>;

/** A knob of class K built as the pages build one: constructed, then initialised. */
template <typename K, typename... Args>
KnobFactory knob (Args... args)
{
    // The arguments are captured by value, so one factory can build as many independent knobs as
    // the tables below ask for, and no case inherits a value or a connection from an earlier one.
    return [=]
    {
        auto k = std::make_unique<K> (args...);
        k->initialise();
        return std::unique_ptr<ParameterRotary> (std::move (k));
    };
}

// The arguments are the name, the two ends of the range, the unit and the label layout: 0 puts the
// labels beside the knob, 1 below it, 2 hides them. A gate range knob takes one more flag that
// turns its scale round.
const auto linearDb = knob<ParameterRotary> ("THRESHOLD", -60.0f, 0.0f, "dB", 0);
const auto attack = knob<AttackRotary> ("ATTACK", 0.1f, 10.0f, "ms", 0);
const auto ratio = knob<RatioRotary> ("RATIO", 1.0f, 10.0f, ":1", 0);
const auto frequency = knob<FrequencyRotary> ("Frequency", 60.0f, 312.0f, "Hz", 0);
const auto narrowFrequency = knob<FrequencyRotary> ("Frequency", 1.0f, 9.5f, "kHz", 0);
const auto slope = knob<SlopeRotary> ("SLOPE", 6.0f, 24.0f, "dB/Oct", 0);
const auto hysteresis = knob<HysteresisRotary> ("HYSTERESYS", 0.0f, 1.0f, "", 0);
const auto pan = knob<PanRotary> ("Pan", 0.0f, 1.0f, "", 1);
// The plain scale places v at (v / 100) squared and shows v - 100, so 40 sits at 0.16 and reads
// -60 dB. The inverted one places it at 1 - sqrt (v / 100) and shows -v, so 40 sits at 0.37 and
// reads -40 dB.
const auto range = knob<GateRangeRotary> ("RANGE", 0.0f, 100.0f, "dB", 0, false);
const auto invertedRange = knob<GateRangeRotary> ("RANGE", 0.0f, 100.0f, "dB", 0, true);

using ParameterRotaryTest = uitest::ProcessingViewTest;

// Drives the knob from the value side. Each expected position is the law's inverse rounded to
// hundredths: ratio 3.25 over 1 to 10 gives sqrt (2.25 / 9) = 0.5, and the linear -20 over -60 to
// 0 gives 40 / 60, kept as 0.67.
TEST_F (ParameterRotaryTest, ValuesSetByThePageShowTheirClassText)
{
    const struct
    {
        const char* label;
        KnobFactory make;
        float value;
        const char* text;
        // Text and position round separately. The float nearest 0.505 lies just below it, so its
        // position falls to 0.50, while the text has already moved on to 2%; one hundredth of the
        // pan range is two percent of a side.
        double position;
    } cases[] = {
        { "linear", linearDb, -20.0f, "-20.0dB", 0.67 },
        { "linear above its range", linearDb, 20.0f, "20.0dB", 1.0 },
        { "linear below its range", linearDb, -100.0f, "-100.0dB", 0.0 },
        { "attack at the geometric middle", attack, 1.0f, "1.00ms", 0.5 },
        { "ratio", ratio, 3.25f, "3.2:1", 0.5 },
        { "frequency over a wide span", frequency, 123.5f, "123.5Hz", 0.5 },
        { "frequency over a span below 10", narrowFrequency, 3.126f, "3.13kHz", 0.5 },
        { "slope not yet turned", slope, 11.6f, "11dB/Oct", 0.31 },
        { "hysteresis truncates", hysteresis, 0.289f, "28%", 0.29 },
        { "pan centre", pan, 0.5f, "C", 0.5 },
        { "pan just right of the centre", pan, 0.504f, "C", 0.5 },
        { "pan one step right", pan, 0.505f, "R: 2%", 0.5 },
        { "pan hard left", pan, 0.0f, "L: 100%", 0.0 },
        { "pan hard right", pan, 1.0f, "R: 100%", 1.0 },
        { "pan a quarter left", pan, 0.25f, "L: 50%", 0.25 },
        { "range fully open", range, 100.0f, "0.0dB", 1.0 },
        { "range", range, 40.0f, "-60.0dB", 0.16 },
        { "inverted range fully open", invertedRange, 0.0f, "0.0dB", 1.0 },
        { "inverted range", invertedRange, 40.0f, "-40.0dB", 0.37 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto k = c.make();
        k->value.set (c.value);
        EXPECT_EQ (k->valueLabel.getText(), juce::String (c.text));
        EXPECT_NEAR (k->getValue(), c.position, 1.0e-9);
        EXPECT_EQ (k->value.get(), c.value);   // the slider's limits do not reach the value
    }
}

TEST_F (ParameterRotaryTest, FirstValueOfZeroStillShowsItsText)
{
    // The page's first set of 0 changes nothing and sends nothing: the text comes from initialise.
    const struct { const char* label; KnobFactory make; const char* text; } cases[] = {
        { "linear", linearDb, "0.0dB" },
        { "hysteresis", hysteresis, "0%" },
        { "pan", pan, "L: 100%" },
        { "range", range, "-100.0dB" },
        { "inverted range", invertedRange, "0.0dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto k = c.make();
        k->value.set (0.0f);
        EXPECT_EQ (k->valueLabel.getText(), juce::String (c.text));
    }
}

// Drives the knob from the slider side, the reverse of the first table: ratio at 0.3 gives 1 + 9 *
// 0.09 = 1.81, and slope at 0.33 gives 6 + 18 * 0.33 = 11.94, which is rounded to 12.
TEST_F (ParameterRotaryTest, TurningTheKnobSetsTheValueByItsLaw)
{
    const struct
    {
        const char* label;
        KnobFactory make;
        double position;
        float value;
        const char* text;
        // Where the slider stands once the value has changed. A value rounded by its class must
        // not pull the slider off the position the user chose: slope 12 maps back to 0.333, which
        // is 0.33 again in hundredths.
        double snappedPosition;
    } cases[] = {
        { "linear", linearDb, 0.25, -45.0f, "-45.0dB", 0.25 },
        { "attack at half turn is the geometric middle", attack, 0.5, 1.0f, "1.00ms", 0.5 },
        { "ratio is square law", ratio, 0.3, 1.81f, "1.8:1", 0.3 },
        { "frequency is square law", frequency, 0.5, 123.0f, "123.0Hz", 0.5 },
        { "slope snaps to a whole number", slope, 0.33, 12.0f, "12dB/Oct", 0.33 },
        { "hysteresis", hysteresis, 0.5, 0.5f, "50%", 0.5 },
        { "pan", pan, 0.75, 0.75f, "R: 50%", 0.75 },
        { "range rounds half away from zero", range, 0.5, 71.0f, "-29.0dB", 0.5 },
        { "inverted range", invertedRange, 0.5, 25.0f, "-25.0dB", 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto k = c.make();
        int changes = 0;
        k->value.changed.connect ([&changes] (float) { ++changes; });

        k->setValue (c.position, juce::sendNotificationSync);   // as a drag sets it
        // The tolerance grows with the value, since a float carries relative precision: -45 may be
        // off by 0.00045, while anything under 1 gets a flat 0.00001.
        EXPECT_NEAR (k->value.get(), c.value, 1.0e-5f * std::max (1.0f, std::abs (c.value)));
        EXPECT_EQ (k->valueLabel.getText(), juce::String (c.text));
        EXPECT_NEAR (k->getValue(), c.snappedPosition, 1.0e-9);
        // One turn is one change. If the slider's update from the new value were sent back as
        // another turn, a rounding class could emit twice.
        EXPECT_EQ (changes, 1);
    }
}

TEST_F (ParameterRotaryTest, SlopeSetBetweenStepsSnapsWhenTurned)
{
    auto k = slope();
    k->value.set (11.6f);
    EXPECT_EQ (k->valueLabel.getText(), "11dB/Oct");
    EXPECT_EQ (k->value.get(), 11.6f);

    // The slider stands at 0.31 for 11.6, so this moves it to 0.32, where 6 + 18 * 0.32 = 11.76
    // rounds to 12. Only a turn rounds; a value set from outside is kept as it came.
    k->setValue (k->getValue() + 0.01, juce::sendNotificationSync);
    EXPECT_EQ (k->value.get(), std::round (k->value.get()));
    EXPECT_EQ (k->valueLabel.getText(), juce::String ((int) k->value.get()) + "dB/Oct");
}

TEST_F (ParameterRotaryTest, ValuesNoKnobGivesLeaveTheSliderFinite)
{
    // The last two knobs have ranges their laws cannot divide: a logarithm has no finite value at
    // a minimum of 0, and a range from 5 to 5 would divide by zero.
    const KnobFactory all[] = { linearDb, attack, ratio, frequency, slope, hysteresis, pan, range, invertedRange,
                                knob<AttackRotary> ("FROM ZERO", 0.0f, 10.0f, "ms", 0),
                                knob<ParameterRotary> ("NO SPAN", 5.0f, 5.0f, "dB", 0) };

    for (const auto& make : all)
    {
        auto k = make();
        SCOPED_TRACE (k->getName());
        k->setSize (120, 50);

        for (const auto v : uitest::badValues)
        {
            k->value.set (v);
            EXPECT_TRUE (std::isfinite (k->getValue())) << v;
            EXPECT_GE (k->getValue(), 0.0);
            EXPECT_LE (k->getValue(), 1.0);
            EXPECT_FALSE (k->valueLabel.getText().isEmpty());
            uitest::paintComponent (*k);
        }

        // Turned from there, every class gives a real value again.
        k->setValue (0.4, juce::sendNotificationSync);
        EXPECT_TRUE (std::isfinite (k->value.get()));
    }
}

TEST_F (ParameterRotaryTest, LogarithmicKnobFromZeroStaysAtItsMinimum)
{
    auto k = knob<AttackRotary> ("FROM ZERO", 0.0f, 10.0f, "ms", 0)();
    // A span of 0 marks a range that has no logarithm. Positions then collapse to 0 and turns
    // yield the minimum, so the 5 set below shows at 0 and a turn to 0.8 brings the value back to
    // 0.
    EXPECT_EQ (dynamic_cast<AttackRotary&> (*k).logSpan, 0.0f);

    k->value.set (5.0f);
    EXPECT_EQ (k->getValue(), 0.0);

    k->setValue (0.8, juce::sendNotificationSync);
    EXPECT_EQ (k->value.get(), 0.0f);
    EXPECT_EQ (k->valueLabel.getText(), "0.00ms");
}

TEST_F (ParameterRotaryTest, LabelsBesideBelowOrNone)
{
    // Beside: the labels start 5 px right of the 50 px knob, at x 55, and a component only 40 px
    // wide clamps that to x 40 with no width. Below: the value gets the 13 px left between y 97
    // and 110, and a height of 60 leaves both labels none.
    const struct
    {
        int layout;
        int w, h;
        juce::Rectangle<int> name, value;
        bool visible;
    } cases[] = {
        { 0, 200, 50, { 55, 2, 145, 25 }, { 55, 27, 145, 15 }, true },
        { 0, 40, 50, { 40, 2, 0, 25 }, { 40, 27, 0, 15 }, true },
        { 1, 70, 110, { 0, 72, 70, 25 }, { 0, 97, 70, 13 }, true },
        { 1, 70, 60, { 0, 60, 70, 0 }, { 0, 60, 70, 0 }, true },
        { 2, 70, 110, {}, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.layout) + " at " + juce::String (c.w) + "x" + juce::String (c.h));
        ParameterRotary k ("GAIN", 0.0f, 9.0f, "dB", c.layout);
        k.initialise();
        k.setSize (c.w, c.h);
        EXPECT_EQ (k.nameLabel.isVisible(), c.visible);
        EXPECT_EQ (k.valueLabel.isVisible(), c.visible);
        EXPECT_EQ (k.nameLabel.getText(), "GAIN");

        // Hidden labels have no promised bounds, so layout 2 leaves its rectangles empty and
        // checks visibility and text alone.
        if (c.visible)
        {
            EXPECT_EQ (k.nameLabel.getBounds(), c.name);
            EXPECT_EQ (k.valueLabel.getBounds(), c.value);
            EXPECT_EQ (k.nameLabel.getJustificationType(), c.layout == 0 ? juce::Justification::topLeft : juce::Justification::centred);
            EXPECT_EQ (k.valueLabel.getJustificationType(), c.layout == 0 ? juce::Justification::centredLeft : juce::Justification::centred);
        }
    }
}

TEST_F (ParameterRotaryTest, KnobWithoutColoursDrawsOnlyItsLabels)
{
    ParameterRotary k ("GAIN", 0.0f, 9.0f, "dB", 0);
    k.initialise();
    k.nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    k.valueLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9e9e9e));
    k.value.set (4.5f);
    k.setSize (200, 50);

    const auto image = uitest::paintComponent (k);
    uitest::saveForReview (image, "Knob-NoColours");

    // The knob occupies the square left of x 50 and the labels start at 55, so splitting the image
    // there separates the two. Any pixel that is not fully transparent counts.
    int knobPixels = 0, labelPixels = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x)
            (x < 50 ? knobPixels : labelPixels) += image.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;

    EXPECT_EQ (knobPixels, 0);
    EXPECT_GT (labelPixels, 50);
    EXPECT_EQ (k.valueLabel.getText(), "4.5dB");
}

TEST_F (ParameterRotaryTest, ArcRunsClockwiseFromSixOClockOverTheTrack)
{
    // A 50 px knob at half turn: the arc covers the left half of the ring, from six to twelve o'clock.
    ParameterRotary k ("", 0.0f, 1.0f, "", 2);
    k.initialise();
    k.trackColour = juce::Colour (0xff000000);
    k.arcColour = uitest::accent;
    k.setKnobColour (juce::Colour (0xff262626));
    k.setSize (50, 50);

    const struct { float proportion; float angle; juce::uint32 expected; } cases[] = {
        { 0.5f, 1.25f, 0xffbdff00u },   // seven o'clock: covered soon after the start
        { 0.5f, 1.75f, 0xffbdff00u },   // ten thirty
        { 0.5f, 0.25f, 0xff000000u },   // one thirty: track
        { 0.5f, 0.75f, 0xff000000u },   // four thirty
        { 1.0f, 0.25f, 0xffbdff00u },   // full scale: the whole ring
        { 1.0f, 0.75f, 0xffbdff00u },
        { 0.0f, 1.5f, 0xff000000u },    // nothing at 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.proportion) + " at " + juce::String (c.angle) + " pi");
        k.value.set (c.proportion);
        const auto image = uitest::paintComponent (k);
        const auto a = c.angle * juce::MathConstants<float>::pi;
        const auto ringRadius = 23.0f;   // inside the ring: radius 20.8 to 25
        // Angles run clockwise from twelve o'clock, hence sine for x and minus cosine for y, which
        // grows downwards. At 1.25 pi that is 25 - 16.3 and 25 + 16.3, the pixel (8, 41) at the
        // lower left.
        const auto x = 25.0f + ringRadius * std::sin (a);
        const auto y = 25.0f - ringRadius * std::cos (a);
        EXPECT_EQ (pixel (image, (int) x, (int) y), c.expected);
        EXPECT_EQ (pixel (image, 25, 25), 0xff262626u);   // the inner disc covers the centre
    }
}

TEST_F (ParameterRotaryTest, PanKnobGrowsFromTwelveOClockTowardsItsSide)
{
    PanRotary k ("Pan", 0.0f, 1.0f, "", 1);
    k.initialise();
    k.trackColour = juce::Colour (0xff000000);
    k.arcColour = uitest::accent;
    k.setKnobColour (juce::Colour (0xff262626));
    k.setSize (70, 110);

    // The knob is 53 px, centred at (35, 35); sample at 45 degrees either side of twelve o'clock.
    const auto upperLeft = juce::Point<int> (35 - 17, 35 - 17);
    // Both points lie 17 * sqrt (2) = 24 px from the centre, inside the outer radius of 26.5 and
    // within the ring, clear of the inner disc.
    const auto upperRight = juce::Point<int> (35 + 17, 35 - 17);
    // At 0.5 the arc has no length, so both sides show the bare track; a knob that still grew from
    // six o'clock would colour the left one.
    const struct { float pan; juce::uint32 left, right; } cases[] = {
        { 0.25f, 0xffbdff00u, 0xff000000u },
        { 0.75f, 0xff000000u, 0xffbdff00u },
        { 0.5f, 0xff000000u, 0xff000000u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pan);
        k.value.set (c.pan);
        const auto image = uitest::paintComponent (k);
        EXPECT_EQ (pixel (image, upperLeft.x, upperLeft.y), c.left);
        EXPECT_EQ (pixel (image, upperRight.x, upperRight.y), c.right);
        EXPECT_EQ (pixel (image, 35, 35), 0xff262626u);
        EXPECT_EQ (pixel (image, 4, 35), 0x00000000u);   // outside the 53 px knob
    }
}

TEST_F (ParameterRotaryTest, DisabledParentDrawsTheKnobAtHalfOpacity)
{
    juce::Component page;
    auto k = linearDb();
    page.addAndMakeVisible (*k);

    // The component keeps its opacity in 8 bits.
    page.setEnabled (false);
    EXPECT_NEAR (k->getAlpha(), 0.5f, 0.01f);
    page.setEnabled (true);
    EXPECT_EQ (k->getAlpha(), 1.0f);
    k->setEnabled (false);
    EXPECT_NEAR (k->getAlpha(), 0.5f, 0.01f);
}
} // namespace
