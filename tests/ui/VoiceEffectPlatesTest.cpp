// The megaphone, pitch-shift, robot and voice-disguise plates in process on the view rig: what fresh
// plates show, the knobs' steps and laws, the pitch shift's two knobs on one value, the robot's type
// buttons and knob drawing, the switches' looks, the layouts, the binding to a real pad's blocks as
// the effects pop-over makes it, and values a pads file can leave in a pad.
#include "EffectPlateTesting.h"
#include "UiImages.h"
#include "ViewRig.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
using uitest::colourNear;
using uitest::pixel;
using uitest::plateChild;
using uitest::plateKnob;
using uitest::robotTypeButton;
using uitest::robotTypePixel;

// NaN never equals itself, so tests that expect it use std::isnan instead of EXPECT_EQ.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr int plateWidth = 821, plateHeight = 245;   // as the effects pop-over shows them
// Single precision on purpose: the robot's mix is compared exactly with these, and a double third
// would differ.
constexpr float oneThird = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;

/** Every label of c and of its children. */
void collectLabels (juce::Component& c, std::vector<juce::Label*>& labels)
{
    // Walks depth first: a label comes before its own descendants, and c itself is never added
    // even when it is a label.
    for (auto* child : c.getChildren())
    {
        if (auto* l = dynamic_cast<juce::Label*> (child))
            labels.push_back (l);
        collectLabels (*child, labels);
    }
}

// Finds the big number by its font size, since the captions are labels too. The fallback text
// makes a comparison fail readably when no such label exists.
juce::String readout (PitchShiftPlate& plate)
{
    std::vector<juce::Label*> labels;
    collectLabels (plate, labels);
    for (auto* l : labels)
        if (l->getFont().getHeight() > 30.0f)   // the readout's 37 points; the captions have 18.5
            return l->getText();
    return "(no readout)";
}

// Member order matters here: the rig is built before the plates and destroyed after them, as it
// requires of views. A test that makes a binding declares it locally, so it ends before the plates
// and the pads it connects. The plates are held by pointer so that a test can delete one early.
class VoiceEffectPlatesTest : public testing::Test
{
protected:
    VoiceEffectPlatesTest()
    {
        // Layout and pixel checks rely on this size; a test that needs another width sets it
        // itself.
        for (auto* plate : std::initializer_list<juce::Component*> { megaPhone.get(), pitchShift.get(), robot.get(), voiceDisguise.get() })
            plate->setSize (plateWidth, plateHeight);
    }

    uitest::ViewRig rig;
    std::unique_ptr<MegaPhonePlate> megaPhone = std::make_unique<MegaPhonePlate>();
    std::unique_ptr<PitchShiftPlate> pitchShift = std::make_unique<PitchShiftPlate>();
    std::unique_ptr<RobotPlate> robot = std::make_unique<RobotPlate>();
    std::unique_ptr<VoiceDisguisePlate> voiceDisguise = std::make_unique<VoiceDisguisePlate>();

    // The pad belongs to the rig's engine, so the reference is good only as long as the rig lives.
    SmartPad& pad (int index) { return rig.getEngine().getSmartPads().getPad (index); }
};

TEST_F (VoiceEffectPlatesTest, FreshPlatesShowTheirDefaultsAndTheStartWritesNothing)
{
    // Counting begins after the plates are built and sized, so what is counted is what they write
    // later on their own.
    uitest::WriteCount intensity (megaPhone->intensity), semitones (pitchShift->semitones), mix (robot->mix);

    for (int round = 0; round < 2; ++round)   // as built, and once the deferred notifications ran
    {
        SCOPED_TRACE (round == 0 ? "as built" : "after the message loop");
        // 0.7 times 9 is 6.3, so the nearest position is 6/9; mark n stands for (n - 1) / 9, which
        // makes it mark 7. The property keeps 0.7 all the same, as the next check shows.
        EXPECT_NEAR (plateKnob (*megaPhone, "intensityKnob").getValue(), 6.0 / 9.0, 1.0e-12) << "0.7 shows at the mark 7";
        EXPECT_EQ (megaPhone->intensity.get(), 0.7f);
        EXPECT_EQ (plateKnob (*pitchShift, "coarseKnob").getValue(), 7.0);
        EXPECT_NEAR (plateKnob (*pitchShift, "fineKnob").getValue(), 7.0, 1.0e-6);
        EXPECT_EQ (pitchShift->semitones.get(), 7.0f);
        EXPECT_EQ (readout (*pitchShift), "+7.0");
        EXPECT_EQ (plateKnob (*robot, "typeKnob").getValue(), 1.0);
        EXPECT_EQ (robot->mix.get(), 0.33333334f);
        for (int type = 0; type < 3; ++type)
            EXPECT_EQ (robotTypeButton (*robot, type).isSelected(), type == 1) << "type " << type;
        testsupport::runMessageLoopFor (100);
    }

    // Checked after the loop has run twice, so a deferred write-back of the knob's rounded
    // position would show up here.
    EXPECT_EQ (intensity.count() + semitones.count() + mix.count(), 0);
    EXPECT_FALSE (megaPhone->on.get() || pitchShift->on.get() || robot->on.get() || voiceDisguise->on.get());
}

TEST_F (VoiceEffectPlatesTest, MegaPhoneKnobStoresItsTenPositionsAndEachMarkSitsOnItsPosition)
{
    auto& knob = plateKnob (*megaPhone, "intensityKnob");
    const auto centre = knob.getBounds().getCentre().toFloat();
    // The angles are read from the knob and checked first, because the expected places of the
    // marks are computed from them below.
    const auto rotary = knob.getRotaryParameters();
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);

    std::vector<juce::Label*> labels;
    collectLabels (*megaPhone, labels);
    // One picture serves all ten marks: the dots stay where they are while the knob turns.
    const auto image = uitest::paintComponent (*megaPhone);

    for (int n = 1; n <= 10; ++n)
    {
        SCOPED_TRACE ("mark " + juce::String (n));
        // Anywhere near the position snaps to it and stores (n - 1) / 9.
        knob.setValue ((n - 1) / 9.0 + (n % 2 == 0 ? 0.04 : -0.04), juce::sendNotificationSync);
        // An exact comparison, so the stored value has to equal the single-precision quotient.
        EXPECT_EQ (megaPhone->intensity.get(), (float) (n - 1) / 9.0f);

        // The mark "n" and its dot lie where the knob points at that position.
        const auto angle = rotary.startAngleRadians + (float) knob.valueToProportionOfLength (knob.getValue()) * (rotary.endAngleRadians - rotary.startAngleRadians);
        // Angles run clockwise from twelve o'clock, hence sine for x and minus cosine for y. Mark
        // 1 at 1.25 pi (225 degrees) gives -0.707 for both, which points to the lower left; each
        // further mark is 30 degrees on.
        const auto along = [&] (float distance) { return juce::Point<float> (centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle)); };
        auto* mark = *std::find_if (labels.begin(), labels.end(), [n] (juce::Label* l) { return l->getText() == juce::String (n); });
        // 39 is the knob's radius (it is 79 px wide); the number's centre lies 19 px outside the
        // rim and the dot 7 px.
        EXPECT_LT (mark->getBounds().getCentre().toFloat().getDistanceFrom (along (39.0f + 19.0f)), 1.5f);
        const auto dot = along (39.0f + 7.0f);
        EXPECT_EQ (pixel (image, (int) dot.x, (int) dot.y), MegaPhonePlate::scaleColour);
    }
    EXPECT_EQ (megaPhone->intensity.get(), 1.0f) << "the end";
    // Below the range, so the knob stops at 0. The value is read again after the message loop to
    // show that no deferred update changes it.
    knob.setValue (-1.0, juce::sendNotificationSync);
    EXPECT_EQ (megaPhone->intensity.get(), 0.0f) << "the start";
    testsupport::runMessageLoopFor (30);
    EXPECT_EQ (megaPhone->intensity.get(), 0.0f);
}

TEST_F (VoiceEffectPlatesTest, MegaPhoneLayoutAndTheLampFollowingABindingAsAClick)
{
    // The power column is the right 188 px, the knob column the next 190.
    const auto& button = plateChild<MegaPhonePlate::PowerButton> (*megaPhone);
    // The column begins at 821 - 188 = 633 and its middle is 94 px further; subtracting 32, half
    // of 65 rounded down, gives the left edge.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (633 + 94 - 32, 122 + 20 - 32, 65, 65));
    EXPECT_EQ (plateKnob (*megaPhone, "intensityKnob").getBounds(), juce::Rectangle<int> (443 + 95 - 39, 142 - 39, 79, 79));

    auto image = uitest::paintComponent (*megaPhone);
    EXPECT_TRUE (colourNear (pixel (image, 445, 1), 0xffffffff, 2)) << "the light knob panel";
    EXPECT_TRUE (colourNear (pixel (image, 445, 243), 0xffe0e0e0, 2));
    // Two pixels left of the knob column's start at 443, so the light panel must not reach here.
    EXPECT_FALSE (colourNear (pixel (image, 441, 1), 0xffffffff, 40));
    // A point on the button's vertical middle line, 8 px below its top, turned into plate
    // coordinates for the pictures.
    const auto lamp = button.getPosition() + juce::Point<int> (32, 8);
    EXPECT_EQ (pixel (image, lamp.x, lamp.y), 0xff430a0au) << "dark";

    // Taken while the switch is off, as the reference for the glow: the same spot is read again
    // once the lamp is lit.
    const auto aboveLamp = juce::Colour (pixel (image, lamp.x, lamp.y - 5));

    auto& loaded = pad (0);
    uitest::VoicePlatesBinding binding (loaded, *megaPhone, *pitchShift, *robot, *voiceDisguise);
    // Set on the pad, not on the plate: the lamp can light only if the value travels through the
    // binding.
    loaded.distortion.enabled.set (true);
    EXPECT_TRUE (megaPhone->on.get());
    image = uitest::paintComponent (*megaPhone);
    EXPECT_EQ (pixel (image, lamp.x, lamp.y), 0xfffff0f0u) << "lit by the pad";
    const auto glow = juce::Colour (pixel (image, lamp.x, lamp.y - 5));
    EXPECT_GT (glow.getBlue(), aboveLamp.getBlue() + 20) << "a pale glow round the lamp: " << glow.toString() << " against " << aboveLamp.toString();

    plateChild<MegaPhonePlate::PowerButton> (*megaPhone).triggerClick();
    // triggerClick posts a message instead of clicking at once, so the loop has to run. Waiting on
    // the pad's property proves the way back, from the button through the plate to the pad.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! loaded.distortion.enabled.get(); }));
    EXPECT_EQ (pixel (uitest::paintComponent (*megaPhone), lamp.x, lamp.y), 0xff430a0au) << "put out by the click, and the pad with it";
}

TEST_F (VoiceEffectPlatesTest, PitchShiftKnobsShareOneValue)
{
    auto& coarse = plateKnob (*pitchShift, "coarseKnob");
    auto& fine = plateKnob (*pitchShift, "fineKnob");
    const auto defaults = juce::Slider().getRotaryParameters();
    EXPECT_EQ (coarse.getRotaryParameters().startAngleRadians, defaults.startAngleRadians);
    EXPECT_EQ (fine.getRotaryParameters().endAngleRadians, defaults.endAngleRadians);

    // The rows run in order and each starts where the one before ended. The coarse knob rounds the
    // shared value and writes only when that moves it: 7.5 takes it from 7 to 8, so 8.0 replaces
    // 7.5 and there are two writes, while 7.6 finds it at 8 already and stays.
    const struct
    {
        const char* label;
        juce::Slider& knob;
        double value;
        float stored;
        double coarse;
        const char* shown;
        int writes;   // the knob's own, and the other knob's snap
    } steps[] = {
        { "fine to 7.4", fine, 7.4, 7.4f, 7.0, "+7.4", 1 },
        { "fine to 7.5: the coarse knob snaps to 8", fine, 7.5, 8.0f, 8.0, "+8.0", 2 },
        { "fine to 7.6 rounds to the coarse 8 and stays", fine, 7.6, 7.6f, 8.0, "+7.6", 1 },
        { "fine to 8.49 steps to 8.5: the coarse knob snaps to 9", fine, 8.49, 9.0f, 9.0, "+9.0", 2 },
        { "coarse to -12", coarse, -12.0, -12.0f, -12.0, "-12.0", 1 },
        { "fine to -11.6 rounds to -12", fine, -11.6, -11.6f, -12.0, "-11.6", 1 },
        { "coarse to 12", coarse, 12.0, 12.0f, 12.0, "+12.0", 1 },
        { "coarse to 0", coarse, 0.0, 0.0f, 0.0, "+0.0", 1 },
        { "fine to -0.3", fine, -0.3, -0.3f, 0.0, "-0.3", 1 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.label);
        // A new counter for each row, so the writes of earlier rows do not add up.
        uitest::WriteCount writes (pitchShift->semitones);
        s.knob.setValue (s.value, juce::sendNotificationSync);   // a drag notifies at once
        // The other knob may answer later than the call above, so the counts are read only once
        // the writes have stopped.
        ASSERT_TRUE (uitest::runUntilIdle ([&] { return writes.count(); }));
        EXPECT_NEAR (pitchShift->semitones.get(), s.stored, 1.0e-6f);
        EXPECT_EQ (coarse.getValue(), s.coarse);
        EXPECT_EQ (readout (*pitchShift), s.shown);
        EXPECT_EQ (writes.count(), s.writes);
        // The fine knob moves in tenths, so half a step plus a little slack is the most it may
        // differ.
        EXPECT_NEAR (fine.getValue(), (double) pitchShift->semitones.get(), 0.051) << "the fine knob shows the value";
    }
}

// A value from the pad is treated differently from a turn of the fine knob: the coarse knob shows
// the rounded value but does not write it. 11.5 from the pad stays 11.5 with the coarse knob at
// 12, where turning the fine knob to 7.5 gives 8.0.
TEST_F (VoiceEffectPlatesTest, PitchShiftShowsAPadsTenthsWithoutRoundingThemAway)
{
    auto& coarse = plateKnob (*pitchShift, "coarseKnob");
    auto& fine = plateKnob (*pitchShift, "fineKnob");
    auto& loaded = pad (3);
    // Set before the counter and the binding exist, so the first case sees just what binding does
    // to the pad, which should be nothing.
    loaded.pitchShift.semitones.set (3.4f);
    uitest::WriteCount padWrites (loaded.pitchShift.semitones);
    uitest::VoicePlatesBinding binding (loaded, *megaPhone, *pitchShift, *robot, *voiceDisguise);

    const struct
    {
        const char* label;
        float padValue;
        double coarse;
        float settled;
        const char* shown;
        std::vector<float> padValues;   // the pad's stores, a repeat of one value counted once
    } cases[] = {
        { "bound to a pad with 3.4", 3.4f, 3.0, 3.4f, "+3.4", {} },
        { "the pad changes to -5.6", -5.6f, -6.0, -5.6f, "-5.6", { -5.6f } },
        { "half a semitone below the coarse knob's", 11.5f, 12.0, 11.5f, "+11.5", { 11.5f } },
        { "between tenths: the nearest tenth is written back", 2.26f, 2.0, 2.3f, "+2.3", { 2.26f, 2.3f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The first case is the value the pad was bound with; setting it again would test
        // something else.
        if (c.padValue != 3.4f)
            loaded.pitchShift.semitones.set (c.padValue);
        ASSERT_TRUE (uitest::runUntilIdle ([&] { return padWrites.count(); }));
        EXPECT_EQ (loaded.pitchShift.semitones.get(), c.settled);
        EXPECT_EQ (pitchShift->semitones.get(), c.settled);
        EXPECT_EQ (coarse.getValue(), c.coarse);
        EXPECT_NEAR (fine.getValue(), (double) c.settled, 1.0e-6);
        EXPECT_EQ (readout (*pitchShift), c.shown);
        auto& values = padWrites.values;
        // std::unique drops neighbouring repeats only, so 2.26, 2.3, 2.3 becomes 2.26, 2.3, while
        // a value that came back after another one would still be seen.
        values.erase (std::unique (values.begin(), values.end()), values.end());
        EXPECT_EQ (values, c.padValues);
        // The counter lives through all cases, so it is emptied for the next one.
        values.clear();
    }
}

TEST_F (VoiceEffectPlatesTest, PitchShiftReadoutTexts)
{
    // The sign is decided before rounding: -0.04 keeps its minus and reads "-0.0", while negative
    // zero is not below zero and reads "+0.0".
    const struct
    {
        float value;
        const char* text;
    } cases[] = { { 7.0f, "+7.0" }, { 0.0f, "+0.0" }, { -0.0f, "+0.0" }, { -3.5f, "-3.5" }, { 7.4f, "+7.4" },
                  { 12.0f, "+12.0" }, { -12.0f, "-12.0" }, { 0.04f, "+0.0" }, { -0.04f, "-0.0" } };
    for (const auto& c : cases)
        EXPECT_EQ (PitchShiftPlate::readoutText (c.value), c.text) << c.value;
}

TEST_F (VoiceEffectPlatesTest, PitchShiftColumnsFromTheRight)
{
    // 14 px margin, the 47 px band, then a 116 px row centred in the 184 px left.
    const int rowY = 14 + 47 + 34, rowH = 116;
    EXPECT_EQ (plateKnob (*pitchShift, "fineKnob").getBounds(), juce::Rectangle<int> (821 - 46 - 109, rowY, 109, 79));
    // Counted from the right: the fine column starts at 666, the 310 px readout at 336 and the
    // coarse column at 207. The switch takes the 207 px that remain, with no gap.
    EXPECT_EQ (plateKnob (*pitchShift, "coarseKnob").getBounds(), juce::Rectangle<int> (821 - 46 - 109 - 20 - 310 - 20 - 109, rowY, 109, 79));
    const auto& powerSwitch = plateChild<PitchShiftPlate::PowerSwitch> (*pitchShift);
    EXPECT_EQ (powerSwitch.getBounds(), juce::Rectangle<int> (0, rowY, 207, rowH));

    const auto image = uitest::paintComponent (*pitchShift);
    uitest::saveForReview (image, "PitchShiftPlate");
    // y = 5 lies in the margin above the band, which covers y 14 to 60.
    EXPECT_EQ (pixel (image, 5, 5), 0xff494949u);
    EXPECT_EQ (pixel (image, 5, 20), 0xff1e1e1eu) << "the title band";
    EXPECT_EQ (pixel (image, 340, rowY + 3), 0xff000000u) << "the readout box";
    // The knob ends at y = 95 + 79 = 174, so y = 208 is below it, in the caption's part of the
    // column.
    EXPECT_EQ (pixel (image, 670, rowY + rowH - 3), 0xff000000u) << "the fine caption's box";
    // x = 330 falls in the 20 px gap between the coarse column's end at 316 and the readout at
    // 336.
    EXPECT_EQ (pixel (image, 330, rowY + 3), 0xff494949u) << "between the readout and the coarse column";
}

TEST_F (VoiceEffectPlatesTest, RobotMixBetweenTypesMovesTheKnobAndIsWrittenBackOnce)
{
    auto& loaded = pad (1);
    loaded.robot.mix.set (0.5f);
    uitest::VoicePlatesBinding binding (loaded, *megaPhone, *pitchShift, *robot, *voiceDisguise);
    // The counter starts after binding, so the 0.5 that binding brings over is not counted and
    // just the correction remains.
    uitest::WriteCount writes (robot->mix);

    // Read before the message loop runs: the correction is deferred, so the plate still holds the
    // pad's value.
    EXPECT_EQ (robot->mix.get(), 0.5f);
    for (int type = 0; type < 3; ++type)
        EXPECT_FALSE (robotTypeButton (*robot, type).isSelected()) << "no type is 0.5";

    ASSERT_TRUE (uitest::runUntilIdle ([&] { return writes.count(); }));
    // The knob's position is the mix times three: 0.5 gives 1.5, halfway between types 1 and 2,
    // and a half goes up.
    EXPECT_EQ (plateKnob (*robot, "typeKnob").getValue(), 2.0) << "1.5 snaps up";
    EXPECT_EQ (writes.values, std::vector<float> { 0.6666667f });
    EXPECT_EQ (loaded.robot.mix.get(), twoThirds);

    // Type 2 lit amber with a glow, the others black.
    const auto lit = uitest::paintComponent (*robot);
    uitest::saveForReview (lit, "RobotPlate-Type2");
    for (int type = 0; type < 3; ++type)
    {
        SCOPED_TRACE ("type " + juce::String (type));
        auto& button = robotTypeButton (*robot, type);
        EXPECT_EQ (button.isSelected(), type == 2);
        const auto p = robotTypePixel (button, type);
        EXPECT_EQ (pixel (lit, p.x, p.y), type == 2 ? RobotTypeButton::lit : RobotTypeButton::unlit);
    }

    // The glow: just left of type 2's picture the plate is lit amber; it is not once type 0 is chosen.
    auto& two = robotTypeButton (*robot, 2);
    // Two pixels left of a point on the picture's edge, so it shows the plate and not the button's
    // drawing.
    const auto beside = robotTypePixel (two, 2, juce::Point<float> (5.0f, 70.0f)) - juce::Point<int> (2, 0);
    robotTypeButton (*robot, 0).triggerClick();
    // The click arrives through the message loop, and exactly 0 is what type 0 writes.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return robot->mix.get() == 0.0f; }));
    const auto unlit = uitest::paintComponent (*robot);
    const auto glowing = juce::Colour (pixel (lit, beside.x, beside.y));
    const auto plain = juce::Colour (pixel (unlit, beside.x, beside.y));
    // A difference is used because the plate's own shade at this spot is not known here; the next
    // line adds that the light is amber, with more red than blue.
    EXPECT_GT (glowing.getRed() - plain.getRed(), 20) << glowing.toString() << " against " << plain.toString();
    EXPECT_GT (glowing.getRed(), glowing.getBlue() + 20);
    const auto p = robotTypePixel (two, 2);
    EXPECT_EQ (pixel (unlit, p.x, p.y), RobotTypeButton::unlit) << "back to black";
}

TEST_F (VoiceEffectPlatesTest, RobotTypeButtonsWriteTheirTypeAndTheKnobFollowsWithoutWritingBack)
{
    auto& knob = plateKnob (*robot, "typeKnob");
    // Clicks follow one another from the default type 1. Each new type costs one write, the
    // button's own: a second would mean that the knob, moving after it, had written its value
    // back.
    const struct
    {
        const char* label;
        int type;
        std::vector<float> writes;
        double knobValue;
    } clicks[] = {
        { "the lit type writes nothing", 1, {}, 1.0 },
        { "type 0", 0, { 0.0f }, 0.0 },
        { "type 2", 2, { 0.6666667f }, 2.0 },
        { "type 1", 1, { 0.33333334f }, 1.0 },
    };
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.label);
        uitest::WriteCount writes (robot->mix);
        robotTypeButton (*robot, c.type).triggerClick();
        // For the type that is already lit this holds at once, so the wait after it is what gives
        // a wrong write time to appear.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return robotTypeButton (*robot, c.type).isSelected(); }));
        // The knob's position is added in so that a late move of the knob counts as activity even
        // when it writes nothing.
        ASSERT_TRUE (uitest::runUntilIdle ([&] { return writes.count() + (int) knob.getValue(); }));
        EXPECT_EQ (writes.values, c.writes);
        EXPECT_EQ (knob.getValue(), c.knobValue);
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ (robotTypeButton (*robot, other).isSelected(), other == c.type);
    }

    // The knob writes step / 3, in single precision.
    for (auto [step, mix] : { std::pair (0.0, 0.0f), std::pair (2.0, twoThirds), std::pair (1.0, oneThird), std::pair (1.6, twoThirds) })
    {
        // The order makes each step a real move, from 1 to 0, 2, 1 and 2; a slider told to take
        // the value it has sends no notification. 1.6 snaps to 2 and so stores two thirds.
        knob.setValue (step, juce::sendNotificationSync);
        EXPECT_EQ (robot->mix.get(), mix) << step;
    }
}

TEST_F (VoiceEffectPlatesTest, RobotKnobDrawsItsPointerAtTheNearestOfThreePositions)
{
    RobotLookAndFeel look;
    EffectRotary knob;
    knob.setLookAndFeel (&look);
    const auto third = juce::MathConstants<float>::pi / 3.0f;
    // 300 to 420 degrees, which is -60 to +60 around twelve o'clock, with the middle position
    // straight up.
    knob.setRotaryParameters (5.0f * third, 7.0f * third, true);
    knob.setRange (0.0, 1.0, 0.0);   // free, to show the drawing's own snapping
    knob.setSize (77, 77);

    const auto red = [] (const juce::Image& image, float degrees)
    {
        const auto a = degrees * juce::MathConstants<float>::pi / 180.0f;
        // Samples 25 px from the middle of the 77 px knob, far enough out to miss the cap, and
        // compares the exact colour.
        return pixel (image, (int) (38.5f + 25.0f * std::sin (a)), (int) (38.5f - 25.0f * std::cos (a))) == RobotLookAndFeel::pointerColour;
    };

    const struct
    {
        // The turning points are a quarter and three quarters, and each belongs to the position
        // above it: 0.25 already draws the middle one and 0.75 the last.
        double value;
        float degrees;
    } cases[] = { { 0.0, -60.0f }, { 0.2, -60.0f }, { 0.25, 0.0f }, { 0.5, 0.0f }, { 0.74, 0.0f }, { 0.75, 60.0f }, { 1.0, 60.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // Only the drawing is under test, so nobody is notified.
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = uitest::paintComponent (knob);
        for (float at : { -60.0f, 0.0f, 60.0f })
            EXPECT_EQ (red (image, at), at == c.degrees) << at << " degrees";
        EXPECT_NE (pixel (image, 38, 38), RobotLookAndFeel::pointerColour) << "the cap covers the pointer's foot";
    }
    // The knob does not own the look, so it lets go of it before the two are destroyed.
    knob.setLookAndFeel (nullptr);
}

TEST_F (VoiceEffectPlatesTest, RobotLayoutAndTheGrilleAtFixedPlaces)
{
    // Two widths tell what follows the middle or the right edge from what keeps its place: the
    // knob and the buttons move, the grille does not.
    for (int width : { 821, 743 })
    {
        SCOPED_TRACE (width);
        robot->setSize (width, plateHeight);
        const int cx = width / 2, cy = 34 + 4 + 107 + 38;
        EXPECT_EQ (plateKnob (*robot, "typeKnob").getBounds().getCentre(), juce::Point<int> (cx, cy));
        // Types 0 and 2 stand 60 degrees to either side, 75 px from the knob's centre: 65 px
        // across and 37.5 px up from cy = 183, which gives y = 145. Type 1 stands straight above
        // at 80 px.
        EXPECT_EQ (robotTypeButton (*robot, 0).getBounds(), juce::Rectangle<int> ((int) (cx - 75 * std::sin (juce::MathConstants<double>::pi / 3)) - 22, 145 - 22, 45, 45));
        EXPECT_EQ (robotTypeButton (*robot, 1).getBounds(), juce::Rectangle<int> (cx - 27, cy - 80 - 27, 55, 55));
        EXPECT_EQ (robotTypeButton (*robot, 2).getBounds(), juce::Rectangle<int> ((int) (cx + 75 * std::sin (juce::MathConstants<double>::pi / 3)) - 28, 145 - 38, 56, 76));
        EXPECT_EQ (plateChild<RobotPlate::PowerSwitch> (*robot).getBounds(), juce::Rectangle<int> (width - 75, 141 - 52, 40, 105));

        const auto image = uitest::paintComponent (*robot);
        for (int i = 0; i < 18; ++i)
        {
            // Two groups of nine bars, 13 px apart, from x = 150 and x = 529. A column 1 px into a
            // bar must be nearly black, and one 9 px in must be lighter.
            const auto x = i < 9 ? 150 + 13 * i : 529 + 13 * (i - 9);
            const auto bar = juce::Colour (pixel (image, x + 1, 141));
            const auto between = juce::Colour (pixel (image, x + 9, 141));
            EXPECT_LT (bar.getBrightness(), 0.08f) << "bar " << i;
            EXPECT_GT (between.getBrightness(), bar.getBrightness() + 0.08f) << "beside bar " << i;
        }
        for (float degrees : { -60.0f, 0.0f, 60.0f })
        {
            const auto a = degrees * juce::MathConstants<float>::pi / 180.0f;
            // The three dots lie 40 px from the knob's centre, at the angles where its pointer can
            // stand.
            EXPECT_TRUE (colourNear (pixel (image, (int) (cx + 40 * std::sin (a)), (int) (cy - 40 * std::cos (a))), 0xffc4c4c4, 8)) << "position dot " << degrees;
        }
    }
}

TEST_F (VoiceEffectPlatesTest, VoiceDisguiseSwitchShowsOnWithTheRockerAndTheLamps)
{
    auto& powerSwitch = plateChild<VoiceDisguisePlate::PowerSwitch> (*voiceDisguise);
    EXPECT_EQ (powerSwitch.getBounds(), juce::Rectangle<int> (821 - 311, 0, 311, 245));

    for (bool state : { false, true })
    {
        SCOPED_TRACE (state ? "on" : "off");
        voiceDisguise->on.set (state);
        const auto slot = powerSwitch.getSlot();
        const auto rocker = powerSwitch.getRocker();
        // The rocker rests against the top of its slot when on and against the bottom when off.
        if (state)
            EXPECT_EQ (rocker.getY(), slot.getY());
        else
            EXPECT_FLOAT_EQ (rocker.getBottom(), slot.getBottom());

        const auto image = uitest::paintComponent (*voiceDisguise);
        uitest::saveForReview (image, state ? "VoiceDisguisePlate-On" : "VoiceDisguisePlate-Off");
        // The lamp's rectangle is in the switch's coordinates. Only x needs an offset, because the
        // switch starts at the top of the plate.
        const auto at = [&] (juce::Rectangle<float> lamp) { return pixel (image, powerSwitch.getX() + (int) lamp.getCentreX(), (int) lamp.getCentreY()); };
        const auto lit = at (state ? powerSwitch.getUpperLamp() : powerSwitch.getLowerLamp());
        const auto dark = at (state ? powerSwitch.getLowerLamp() : powerSwitch.getUpperLamp());
        // The lit lamp is pale (its glow lies over it), green at the top, red at the bottom.
        const auto litColour = juce::Colour (lit);
        // The weakest of the three channels must be high, which a strongly coloured lamp without
        // the pale glow would not reach.
        EXPECT_GE (std::min ({ litColour.getRed(), litColour.getGreen(), litColour.getBlue() }), 0xc0) << litColour.toString();
        EXPECT_EQ (litColour.getGreen() > litColour.getRed(), state) << litColour.toString();
        EXPECT_LT (juce::Colour (dark).getBrightness(), 0.35f) << juce::String::toHexString ((int) dark);
        const auto rockerMiddle = pixel (image, powerSwitch.getX() + (int) rocker.getCentreX(), (int) rocker.getCentreY());
        EXPECT_GT (juce::Colour (rockerMiddle).getRed(), 0xa0) << "the red rocker";
    }
}

TEST_F (VoiceEffectPlatesTest, VoiceDisguiseLampsInANarrowSwitchGoOverTheColumn)
{
    LocalProperty<bool> on { true };
    VoiceDisguisePowerSwitch powerSwitch (on);
    // A lamp's left edge is 11 px left of its axis. The axis lies right of the column by 26.5 px
    // at width 311, by half the remaining space at 200, (200 - 157) / 2 = 21.5, and by nothing at
    // 157. Below that the column shrinks: 150 - 77 = 73.
    const struct
    {
        int width;
        float bodyWidth;
        float lampX;
    } cases[] = {
        { 311, 80.0f, 77 + 80 + 26.5f - 11 },
        { 200, 80.0f, 77 + 80 + 21.5f - 11 },
        { 157, 80.0f, 157 - 11 },
        { 150, 73.0f, 150 - 11 },   // the lamps 11 px left of the column's right edge
        { 60, 0.0f, 60 - 11 },      // no column at all
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        powerSwitch.setSize (c.width, 245);
        EXPECT_EQ (powerSwitch.getBody().getWidth(), c.bodyWidth);
        // In a switch narrower than 77 px the empty column starts at the right edge instead of
        // outside it.
        EXPECT_EQ (powerSwitch.getBody().getX(), juce::jmin (77.0f, (float) c.width));
        EXPECT_EQ (powerSwitch.getUpperLamp(), juce::Rectangle<float> (c.lampX, 73.0f, 23.0f, 23.0f));
        EXPECT_EQ (powerSwitch.getLowerLamp(), juce::Rectangle<float> (c.lampX, 137.0f, 23.0f, 23.0f));
        // Nothing is compared here: painting must simply get through at each width, the one
        // without a column included.
        uitest::paintComponent (powerSwitch);
    }
}

TEST_F (VoiceEffectPlatesTest, RobotAndDisguiseSwitchesFlipOnAndFollowABinding)
{
    auto& loaded = pad (4);
    // Set before the binding is made, so the switch has to take up a state that was already there.
    loaded.voiceDisguise.enabled.set (true);
    uitest::VoicePlatesBinding binding (loaded, *megaPhone, *pitchShift, *robot, *voiceDisguise);
    auto& rocker = plateChild<VoiceDisguisePlate::PowerSwitch> (*voiceDisguise);
    auto& lever = plateChild<RobotPlate::PowerSwitch> (*robot);
    EXPECT_TRUE (voiceDisguise->on.get());
    EXPECT_EQ (rocker.getRocker().getY(), rocker.getSlot().getY()) << "on without a click";
    // The two areas are each 35 px high and meet at y = 52, half the height of the 105 px switch.
    EXPECT_EQ (lever.getUpperLeverArea(), juce::Rectangle<int> (0, 17, 40, 35));
    EXPECT_EQ (lever.getLowerLeverArea(), juce::Rectangle<int> (0, 52, 40, 35));

    // The pad keeps robot and disguise exclusive: a click on one puts the other plate's switch off.
    const struct
    {
        const char* label;
        juce::Button& target;
        bool robotOn, disguiseOn;
    } clicks[] = {
        { "robot on", lever, true, false },
        { "disguise on", rocker, false, true },
        { "disguise off", rocker, false, false },
        { "robot on again", lever, true, false },
        { "robot off", lever, false, false },
    };
    // Both plates are awaited in each step, since switching one on puts the other off through the
    // pad. The rows depend on each other: "disguise off" must leave both off, not bring the robot
    // back.
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.label);
        c.target.triggerClick();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return robot->on.get() == c.robotOn && voiceDisguise->on.get() == c.disguiseOn; }));
        EXPECT_EQ (loaded.robot.enabled.get(), c.robotOn);
        EXPECT_EQ (loaded.voiceDisguise.enabled.get(), c.disguiseOn);
        EXPECT_FALSE (lever.getToggleState() || rocker.getToggleState()) << "the looks are on's, not the buttons' toggle states";

        // The lever's light ball stands in the upper half while on, in the lower while off.
        const auto image = uitest::paintComponent (lever);
        // One point in each half: the ball's colour has to be at the upper one exactly when the
        // robot is on, and at the lower one exactly when it is off.
        EXPECT_EQ (colourNear (pixel (image, 20, 26), 0xffd8d8d8, 16), c.robotOn);
        EXPECT_EQ (colourNear (pixel (image, 20, 79), 0xffd8d8d8, 16), ! c.robotOn);
        EXPECT_EQ (rocker.getRocker().getY() == rocker.getSlot().getY(), c.disguiseOn);
    }
}

TEST_F (VoiceEffectPlatesTest, WhatAPadsFileLeavesInAPadSettlesOnValuesTheKnobsShow)
{
    auto& loaded = pad (2);
    SmartPadData data;
    // The record is filled from the pad first, so just the fields changed below differ from a
    // valid pad.
    loaded.toData (data);
    data.mode = 2;
    data.distortion.intensity = 1.5f;
    data.pitchShift.semitones = nan;
    data.robot.mix = nan;
    loaded.fromData (data);
    // The test needs fromData to let NaN through; if it were filtered there, the plates would have
    // nothing to settle.
    ASSERT_TRUE (std::isnan (loaded.pitchShift.semitones.get()) && std::isnan (loaded.robot.mix.get()));

    // Counting starts before the binding, because the first value recorded has to be the pad's
    // own.
    uitest::WriteCount intensity (megaPhone->intensity), semitones (pitchShift->semitones), mix (robot->mix);
    const auto activity = [&] { return intensity.count() + semitones.count() + mix.count(); };
    uitest::VoicePlatesBinding binding (loaded, *megaPhone, *pitchShift, *robot, *voiceDisguise);
    // NaN compares unequal even to itself, so a plain test for change would see a new value each
    // time. This wait fails if plate and pad keep answering each other.
    ASSERT_TRUE (uitest::runUntilIdle (activity)) << "the plates and the pad never settle";

    EXPECT_EQ (megaPhone->intensity.get(), 1.0f);
    EXPECT_EQ (plateKnob (*megaPhone, "intensityKnob").getValue(), 1.0);
    // NaN has no nearest end, and the knobs settle at their minimum: -12 here and 0 for the robot.
    // The intensity of 1.5 is an ordinary number and goes to the nearer end, 1.
    EXPECT_EQ (pitchShift->semitones.get(), -12.0f);
    EXPECT_EQ (plateKnob (*pitchShift, "coarseKnob").getValue(), -12.0);
    EXPECT_EQ (plateKnob (*pitchShift, "fineKnob").getValue(), -12.0);
    EXPECT_EQ (readout (*pitchShift), "-12.0");
    EXPECT_EQ (robot->mix.get(), 0.0f);
    EXPECT_EQ (plateKnob (*robot, "typeKnob").getValue(), 0.0);
    EXPECT_TRUE (robotTypeButton (*robot, 0).isSelected());

    EXPECT_EQ (loaded.distortion.intensity.get(), 1.0f);
    EXPECT_EQ (loaded.pitchShift.semitones.get(), -12.0f);
    EXPECT_EQ (loaded.robot.mix.get(), 0.0f);
    EXPECT_EQ (intensity.values, (std::vector<float> { 1.5f, 1.0f })) << "the pad's value, then one write-back";
    // The list cannot be compared as a whole as the intensity's was, because a NaN in it would
    // never match; the count and the first value are checked instead.
    ASSERT_EQ (semitones.count(), 2);
    EXPECT_TRUE (std::isnan (semitones.values[0]));
    ASSERT_EQ (mix.count(), 2);
    EXPECT_TRUE (std::isnan (mix.values[0]));
}

TEST_F (VoiceEffectPlatesTest, ValuesNoKnobGivesAreWrittenBackOnceAsTheKnobShowsThem)
{
    // Finite values go to the nearer end, so 40 becomes 12 and a mix of 5 becomes two thirds.
    // Infinities go to the minimum whatever their sign: an infinite intensity gives 0, not 1.
    const struct
    {
        const char* label;
        LocalProperty<float>& parameter;
        float value;
        float writtenBack;
    } cases[] = {
        { "intensity below 0", megaPhone->intensity, -0.5f, 0.0f },
        { "intensity infinite", megaPhone->intensity, inf, 0.0f },
        { "semitones above 12", pitchShift->semitones, 40.0f, 12.0f },
        { "semitones below -12", pitchShift->semitones, -12.5f, -12.0f },
        { "semitones minus infinity", pitchShift->semitones, -inf, -12.0f },
        { "robot mix above its types", robot->mix, 5.0f, twoThirds },
        { "robot mix negative", robot->mix, -1.0f, 0.0f },
        { "robot mix infinite", robot->mix, inf, 0.0f },
    };

    // In the second round the knob already stands where the value will end, so it does not move.
    // The write-back must happen all the same and cannot depend on the knob's change.
    for (int knobAlreadyThere = 0; knobAlreadyThere < 2; ++knobAlreadyThere)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.label) + (knobAlreadyThere ? ", the knob already there" : ""));
            c.parameter.set (knobAlreadyThere ? c.writtenBack : 0.5f);
            // Watches the value in thousandths, so that the correction of a starting 0.5, which is
            // no robot type, is over before counting begins.
            ASSERT_TRUE (uitest::runUntilIdle ([&] { return (int) (c.parameter.get() * 1000.0f); }));

            uitest::WriteCount writes (c.parameter);
            c.parameter.set (c.value);
            // Two writes are expected; a value bouncing between knob and property would keep the
            // count rising.
            ASSERT_TRUE (uitest::runUntilIdle ([&] { return writes.count(); })) << "the exchange never ends";
            EXPECT_EQ (c.parameter.get(), c.writtenBack);
            EXPECT_EQ (writes.count(), 2) << "the outside value, then one write-back";
        }
    }
    // The last semitones case was minus infinity, and the robot cases after it leave the readout
    // alone.
    EXPECT_EQ (readout (*pitchShift), "-12.0");
}

TEST_F (VoiceEffectPlatesTest, LabelsAreFixedTextsOutOfTheFocusChainAndHiddenFromAccessibility)
{
    // The robot has no labels, so its empty list must match too. ON and OFF go through the
    // translation table, while the other words are the same in any language.
    const struct
    {
        const char* label;
        juce::Component* plate;
        juce::StringArray texts;
    } cases[] = {
        { "megaphone", megaPhone.get(), { "POWER", "INTENSITY", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" } },
        { "pitch shift", pitchShift.get(), { "Coarse", "Fine", "Semitones", "+7.0", juce::translate ("ON"), juce::translate ("OFF") } },
        { "robot", robot.get(), {} },
        { "voice disguise", voiceDisguise.get(), { juce::translate ("ON"), juce::translate ("OFF") } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        std::vector<juce::Label*> labels;
        collectLabels (*c.plate, labels);
        juce::StringArray texts;
        for (auto* l : labels)
        {
            texts.add (l->getText());
            EXPECT_FALSE (l->isEditableOnSingleClick() || l->isEditableOnDoubleClick()) << l->getText();
            EXPECT_FALSE (l->getWantsKeyboardFocus()) << l->getText();
            EXPECT_FALSE (l->isAccessible()) << l->getText();
        }
        // Both lists are sorted because the order of the labels in the component tree is not part
        // of what is checked; a missing or doubled text still shows.
        texts.sort (false);
        auto expected = c.texts;
        expected.sort (false);
        EXPECT_EQ (texts, expected);
    }

    EXPECT_EQ (plateKnob (*pitchShift, "coarseKnob").getDescription(), "Coarse grain");
    EXPECT_EQ (plateKnob (*pitchShift, "fineKnob").getDescription(), "Fine grain");
}

// There is no expectation to fail here: the test passes when the message loop runs through after
// the plates are gone.
TEST_F (VoiceEffectPlatesTest, APlateGoesWithUpdatesStillPending)
{
    megaPhone->intensity.set (nan);
    // Two changes in a row with no message loop between them, so the second arrives while the work
    // of the first may still be waiting.
    pitchShift->semitones.set (3.3f);
    pitchShift->semitones.set (inf);
    robot->mix.set (0.9f);
    voiceDisguise->on.set (true);
    // Deleted before the loop has run once, so whatever the changes above deferred has not been
    // carried out yet. The rig stays until the test ends.
    megaPhone.reset();
    pitchShift.reset();
    robot.reset();
    voiceDisguise.reset();
    testsupport::runMessageLoopFor (50);   // AddressSanitizer reports a late update that reached them
}
} // namespace
