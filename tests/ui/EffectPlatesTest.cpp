// The echo and reverb plates in process on the view rig: what fresh plates show, the knobs' laws and
// their write-backs, the binding to a real pad's blocks as the effects pop-over makes it, values a
// pads file can leave in a pad, the layout, the power switches, the labels and the knob drawings.
#include "EffectPlateTesting.h"
#include "UiImages.h"
#include "ViewRig.h"

#include <ui/processing/plates/EchoLookAndFeel.h>
#include <ui/processing/plates/EffectRotary.h>
#include <ui/processing/plates/MegaPhonePowerButton.h>
#include <ui/processing/plates/PitchShiftPowerSwitch.h>
#include <ui/processing/plates/ReverbLookAndFeel.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
using uitest::pixel;
using uitest::plateChild;
using uitest::plateKnob;

// NaN is unequal to everything, itself included, so a stored NaN can't be checked with EXPECT_EQ;
// the tests below ask std::isnan or std::isfinite instead.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

juce::String modelName (ReverbPlate& plate)
{
    // Casting to a reference makes a child of another type throw std::bad_cast, which fails the
    // test instead of yielding an empty name.
    return dynamic_cast<juce::Label&> (*plate.findChildWithID ("modelNameLabel")).getText();
}

/** Every label of c and of its children. */
void collectLabels (juce::Component& c, std::vector<juce::Label*>& labels)
{
    // Depth first, and c itself is not tested, only what lies below it. Labels inside a knob or
    // another nested child are therefore collected too.
    for (auto* child : c.getChildren())
    {
        if (auto* l = dynamic_cast<juce::Label*> (child))
            labels.push_back (l);
        collectLabels (*child, labels);
    }
}

class EffectPlatesTest : public testing::Test
{
protected:
    // Members go in reverse order of declaration, so both plates are destroyed before the rig,
    // through whose engine pad() reaches the pads.
    uitest::ViewRig rig;
    // Held by pointer so that a test can destroy a plate in mid-run, as
    // APlateGoesWithUpdatesStillPending does.
    std::unique_ptr<EchoPlate> echo = std::make_unique<EchoPlate>();
    std::unique_ptr<ReverbPlate> reverb = std::make_unique<ReverbPlate>();

    SmartPad& pad (int index) { return rig.getEngine().getSmartPads().getPad (index); }
};

TEST_F (EffectPlatesTest, FreshPlatesShowTheirParametersAndTheAsyncStartWritesNothing)
{
    // Connected after the plates are built, so it counts only what the deferred start stores, not
    // what construction stored.
    uitest::WriteCount model (reverb->settings.model);
    // The cut knobs' positions are the inverse of the square law, sqrt ((Hz - lowest) / span):
    // sqrt (213 / 480) stands for 233 Hz on a range starting at 20, sqrt (2111 / 19000) for 3111
    // Hz on one starting at 1000. They and the delay are widened from float, because the
    // comparison is exact and (double) 0.165f is not 0.165.
    const struct
    {
        juce::Component* plate;
        const char* knob;
        double expected;
    } cases[] = {
        { echo.get(), "levelKnob", 0.5 },
        { echo.get(), "delayKnob", (double) 0.165f },
        { echo.get(), "decayKnob", 0.5 },
        { echo.get(), "lowCutKnob", 0.5 },
        { echo.get(), "highCutKnob", 0.5 },
        { reverb.get(), "levelKnob", 0.5 },
        { reverb.get(), "lowCutKnob", (double) std::sqrt (213.0f / 480.0f) },
        { reverb.get(), "highCutKnob", (double) std::sqrt (2111.0f / 19000.0f) },
        { reverb.get(), "modelKnob", 3.0 },
    };

    for (int round = 0; round < 2; ++round)   // as built, and once the deferred notifications ran
    {
        for (const auto& c : cases)
            EXPECT_EQ (plateKnob (*c.plate, c.knob).getValue(), c.expected) << c.knob << " round " << round;
        EXPECT_EQ (modelName (*reverb), "SMALL HALL");
        testsupport::runMessageLoopFor (100);
    }

    EXPECT_EQ (model.count(), 0) << "the size knob's first notification finds the model unchanged";
    EXPECT_FALSE (echo->settings.on.get());
    EXPECT_FALSE (reverb->settings.on.get());
}

TEST_F (EffectPlatesTest, TurnedKnobsWriteTheirLawInSinglePrecision)
{
    // The laws are k for levels, delay and decay, k * k * 480 + 20 for low cuts, k * k * 19000 +
    // 1000 for high cuts and step / 5 for the size. So 0.3 gives 0.09 * 480 + 20 = 63.2 Hz, and
    // 1.4 snaps to step 1 and gives 0.2. The expected values are worked out in float, since the
    // stored value is compared exactly.
    const struct
    {
        const char* label;
        juce::Component* plate;
        const char* knob;
        LocalProperty<float>& parameter;
        double k;
        float expected;
    } cases[] = {
        { "echo level", echo.get(), "levelKnob", echo->settings.mix, 0.25, 0.25f },
        { "echo delay", echo.get(), "delayKnob", echo->settings.delay, 0.123456789, (float) 0.123456789 },
        { "echo decay at the end", echo.get(), "decayKnob", echo->settings.decay, 1.0, 1.0f },
        { "echo low cut at the start", echo.get(), "lowCutKnob", echo->settings.lowCut, 0.0, 20.0f },
        { "echo low cut at the end", echo.get(), "lowCutKnob", echo->settings.lowCut, 1.0, 500.0f },
        { "echo low cut square law", echo.get(), "lowCutKnob", echo->settings.lowCut, 0.3, 0.3f * 0.3f * 480.0f + 20.0f },
        { "echo high cut at the start", echo.get(), "highCutKnob", echo->settings.highCut, 0.0, 1000.0f },
        { "echo high cut at the end", echo.get(), "highCutKnob", echo->settings.highCut, 1.0, 20000.0f },
        { "reverb level", reverb.get(), "levelKnob", reverb->settings.mix, 0.75, 0.75f },
        { "reverb low cut", reverb.get(), "lowCutKnob", reverb->settings.lowCut, 0.6, 0.6f * 0.6f * 480.0f + 20.0f },
        { "reverb high cut", reverb.get(), "highCutKnob", reverb->settings.highCut, 0.9, 0.9f * 0.9f * 19000.0f + 1000.0f },
        { "size step 0", reverb.get(), "modelKnob", reverb->settings.model, 0.0, 0.0f / 5.0f },
        { "size step 1", reverb.get(), "modelKnob", reverb->settings.model, 1.0, 1.0f / 5.0f },
        { "size step 2", reverb.get(), "modelKnob", reverb->settings.model, 2.0, 2.0f / 5.0f },
        { "size step 4", reverb.get(), "modelKnob", reverb->settings.model, 4.0, 4.0f / 5.0f },
        { "size between steps snaps", reverb.get(), "modelKnob", reverb->settings.model, 1.4, 1.0f / 5.0f },
    };

    // The plates are not reset between rows, and a JUCE slider notifies only when its value
    // changes, so a row has to differ from where its knob last stood. The size knob starts at 3
    // and goes through 0, 1, 2, 4 and back to 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A drag notifies synchronously, as this does.
        plateKnob (*c.plate, c.knob).setValue (c.k, juce::sendNotificationSync);
        EXPECT_EQ (c.parameter.get(), c.expected);
        testsupport::runMessageLoopFor (30);
        EXPECT_EQ (c.parameter.get(), c.expected) << "the knob's own update writes nothing more";
    }
}

TEST_F (EffectPlatesTest, RoomNamesFollowExactStepsAndAValueBetweenStepsIsWrittenBackOnce)
{
    auto& model = reverb->settings.model;
    auto& knob = plateKnob (*reverb, "modelKnob");

    // A row's model is a whole step divided by 5, so it survives the trip through the knob
    // unchanged and nothing is written back. The first row moves away from the fresh plate's step
    // 3, and later rows differ from the one before, so the knob has to move in each.
    const struct
    {
        float model;
        double step;
        const char* name;
    } steps[] = { { 0.8f, 4.0, "LARGE HALL" }, { 0.0f, 0.0, "SMALL ROOM" }, { 0.2f, 1.0, "MEDIUM ROOM" },
                  { 0.4f, 2.0, "LARGE ROOM" }, { 0.6f, 3.0, "SMALL HALL" } };
    for (const auto& s : steps)
    {
        // Made anew for each row, so the count starts at 0 and the connection ends with the row.
        uitest::WriteCount writes (model);
        model.set (s.model);
        ASSERT_TRUE (uitest::runUntilIdle ([&] { return writes.count(); }));
        EXPECT_EQ (knob.getValue(), s.step) << s.name;
        EXPECT_EQ (modelName (*reverb), s.name);
        EXPECT_EQ (writes.count(), 1) << s.name << ": the outside write only";
    }

    // Puts the plate at step 0 first, so that the name standing when 0.5 arrives is known. The
    // wait watches the knob, as no counter is connected yet.
    model.set (0.0f);
    ASSERT_TRUE (uitest::runUntilIdle ([&] { return (int) knob.getValue(); }));

    // Between steps: the knob goes to the nearest, the name stays until the step comes back.
    uitest::WriteCount writes (model);
    // 0.5 * 5 is 2.5, halfway between two steps, and the slider rounds it up to 3. That step
    // writes 3 / 5 = 0.6 back, and only this exact step value changes the name.
    model.set (0.5f);
    EXPECT_EQ (modelName (*reverb), "SMALL ROOM");
    ASSERT_TRUE (uitest::runUntilIdle ([&] { return writes.count(); }));
    EXPECT_EQ (knob.getValue(), 3.0);
    // Comparing the whole list checks the order and the number of stores together, and that the
    // write-back is exactly 0.6f.
    EXPECT_EQ (writes.values, (std::vector<float> { 0.5f, 0.6f })) << "0.6 written back exactly once";
    EXPECT_EQ (modelName (*reverb), "SMALL HALL");

    // Turning it writes k / 5 and renames through the model.
    knob.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (model.get(), 1.0f / 5.0f);
    EXPECT_EQ (modelName (*reverb), "MEDIUM ROOM");
}

TEST_F (EffectPlatesTest, ValuesNoKnobGivesPutTheKnobAtItsLimitAndGetItWrittenBackOnce)
{
    // A finite value beyond the range puts the knob at the nearer end: 900 Hz would need sqrt (880
    // / 480), about 1.35, so the knob stops at 1 and writes 500 Hz. Below 20 Hz the root would be
    // of a negative number, and the knob goes to 0. NaN and both infinities go to the start, so
    // even plus infinity gives 20 Hz and not 500.
    const struct
    {
        const char* label;
        juce::Component* plate;
        const char* knob;
        LocalProperty<float>& parameter;
        float value;
        double knobValue;
        // The knob's law applied to knobValue: a model of 3.0 asks for step 15, the knob stops at
        // 4, and 4 / 5 = 0.8 is stored.
        float writtenBack;
    } cases[] = {
        { "low cut below its range", echo.get(), "lowCutKnob", echo->settings.lowCut, 10.0f, 0.0, 20.0f },
        { "low cut above its range", echo.get(), "lowCutKnob", echo->settings.lowCut, 900.0f, 1.0, 500.0f },
        { "high cut below its range", echo.get(), "highCutKnob", echo->settings.highCut, 500.0f, 0.0, 1000.0f },
        { "high cut negative", reverb.get(), "highCutKnob", reverb->settings.highCut, -5.0f, 0.0, 1000.0f },
        { "low cut NaN", reverb.get(), "lowCutKnob", reverb->settings.lowCut, nan, 0.0, 20.0f },
        { "low cut infinite", reverb.get(), "lowCutKnob", reverb->settings.lowCut, inf, 0.0, 20.0f },
        { "level NaN", reverb.get(), "levelKnob", reverb->settings.mix, nan, 0.0, 0.0f },
        { "level above one", echo.get(), "levelKnob", echo->settings.mix, 1.5f, 1.0, 1.0f },
        { "delay below zero", echo.get(), "delayKnob", echo->settings.delay, -0.5f, 0.0, 0.0f },
        { "decay minus infinity", echo.get(), "decayKnob", echo->settings.decay, -inf, 0.0, 0.0f },
        { "model NaN", reverb.get(), "modelKnob", reverb->settings.model, nan, 0.0, 0.0f },
        { "model above its range", reverb.get(), "modelKnob", reverb->settings.model, 3.0f, 4.0, 0.8f },
    };

    // In the first pass the bad value has to move the knob. In the second the knob already stands
    // where the value sends it, so the slider sees no change, and the parameter must be corrected
    // all the same or it would keep a value the knob doesn't show.
    for (int knobAlreadyThere = 0; knobAlreadyThere < 2; ++knobAlreadyThere)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.label) + (knobAlreadyThere ? ", knob already at its limit" : ""));
            auto& knob = plateKnob (*c.plate, c.knob);
            // The first pass starts from the middle of the range, 0.5 for most knobs and step 2
            // for the size, which is none of the expected limits.
            knob.setValue (knobAlreadyThere ? c.knobValue : (knob.getMinimum() + knob.getMaximum()) / 2.0, juce::sendNotificationSync);
            // Shows that the parameter starts from a usable number, not from a NaN or infinity
            // left by an earlier row.
            ASSERT_TRUE (std::isfinite (c.parameter.get()));

            // Connected after the knob was placed, so that the placing itself is not among the two
            // writes expected below.
            uitest::WriteCount writes (c.parameter);
            c.parameter.set (c.value);
            ASSERT_TRUE (uitest::runUntilIdle ([&] { return writes.count(); })) << "the exchange never ends";
            EXPECT_EQ (knob.getValue(), c.knobValue);
            EXPECT_TRUE (std::isfinite (knob.getValue()));
            EXPECT_EQ (c.parameter.get(), c.writtenBack);
            EXPECT_EQ (writes.count(), 2) << "the outside value, then one write-back";
        }
    }
}

TEST_F (EffectPlatesTest, BoundToAPadBothPlatesFollowItAndTurnItUntilUnbound)
{
    // The block ends the binding's life before the unbound checks, while the pad and the plates
    // live on.
    auto& first = pad (0);
    {
        uitest::PadBinding binding (first, *echo, *reverb);

        // The pad's change moves the knob, with at most the knob's rounding written back.
        const struct
        {
            const char* label;
            juce::Component* plate;
            const char* knob;
            LocalProperty<float>& padValue;
            LocalProperty<float>& plateValue;
            float value;
            // The inverse law in double precision: 333.3 Hz gives sqrt (313.3 / 480), about 0.808.
            // The plate works from a float, so the knob is compared within 1.0e-6 and not exactly.
            double knobValue;
        } cases[] = {
            { "echo low cut", echo.get(), "lowCutKnob", first.echo.lowCut, echo->settings.lowCut, 333.3f, std::sqrt ((333.3 - 20.0) / 480.0) },
            { "echo high cut", echo.get(), "highCutKnob", first.echo.highCut, echo->settings.highCut, 12345.6f,
              std::sqrt ((12345.6 - 1000.0) / 19000.0) },
            { "echo delay", echo.get(), "delayKnob", first.echo.delay, echo->settings.delay, 0.8f, 0.8 },
            { "reverb mix", reverb.get(), "levelKnob", first.reverb.mix, reverb->settings.mix, 0.1f, 0.1 },
            { "reverb low cut", reverb.get(), "lowCutKnob", first.reverb.lowCut, reverb->settings.lowCut, 77.7f, std::sqrt (57.7 / 480.0) },
            { "reverb model", reverb.get(), "modelKnob", first.reverb.model, reverb->settings.model, 0.2f, 1.0 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.label);
            uitest::WriteCount plateWrites (c.plateValue);
            c.padValue.set (c.value);
            // Checked before the message loop runs: the binding passes the value on at once, and
            // only the knob's move is deferred.
            EXPECT_EQ (c.plateValue.get(), c.value);
            ASSERT_TRUE (uitest::runUntilIdle ([&] { return plateWrites.count(); }));
            EXPECT_NEAR (plateKnob (*c.plate, c.knob).getValue(), c.knobValue, 1.0e-6);
            EXPECT_LE (plateWrites.count(), 2) << "the pad's value and at most one write-back";
            // The allowance is relative because the parameters' sizes differ so much. At 12345.6
            // Hz it is about 0.012 Hz, some twelve steps of a float there, while at 0.1 it is
            // 1.0e-7.
            EXPECT_NEAR (c.plateValue.get(), c.value, std::abs (c.value) * 1.0e-6f);
            // Exact, unlike the lines above: whatever rounding the knob wrote to the plate must
            // have reached the pad as well.
            EXPECT_EQ (c.padValue.get(), c.plateValue.get());
        }
        EXPECT_EQ (modelName (*reverb), "MEDIUM ROOM");

        // A knob turned on the plate turns the pad; so does the power switch.
        plateKnob (*echo, "decayKnob").setValue (0.9, juce::sendNotificationSync);
        EXPECT_EQ (first.echo.decay.get(), 0.9f);
        plateKnob (*reverb, "highCutKnob").setValue (1.0, juce::sendNotificationSync);
        EXPECT_EQ (first.reverb.highCut.get(), 20000.0f);
        echo->settings.on.set (true);
        EXPECT_TRUE (first.echo.enabled.get());

        // A hidden plate still follows its pad.
        reverb->setVisible (false);
        first.reverb.mix.set (0.9f);
        // The knob follows in a deferred update, so the test waits for it. The level has no curve,
        // so the knob ends at exactly the float's value.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return plateKnob (*reverb, "levelKnob").getValue() == (double) 0.9f; }));
    }

    // Unbound: the plate keeps its values and its knobs no longer reach the old pad.
    const auto decay = first.echo.decay.get();
    plateKnob (*echo, "decayKnob").setValue (0.1, juce::sendNotificationSync);
    EXPECT_EQ (echo->settings.decay.get(), 0.1f);
    EXPECT_EQ (first.echo.decay.get(), decay);
    first.reverb.lowCut.set (400.0f);
    // Gives a change that still travelled by the message loop time to arrive, so that the next
    // check can't pass merely by being early.
    testsupport::runMessageLoopFor (50);
    EXPECT_NE (reverb->settings.lowCut.get(), 400.0f);

    // Bound to another pad, the plate shows that pad.
    auto& second = pad (1);
    second.echo.delay.set (0.05f);
    // The pad comes first in the binding, so connecting overwrites what the plate kept from its
    // earlier use: its decay of 0.1 gives way to the second pad's. As a local, the binding ends
    // before the fixture's plates and rig.
    uitest::PadBinding binding (second, *echo, *reverb);
    EXPECT_EQ (echo->settings.delay.get(), 0.05f);
    EXPECT_EQ (echo->settings.decay.get(), second.echo.decay.get());
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return plateKnob (*echo, "delayKnob").getValue() == (double) 0.05f; }));
}

TEST_F (EffectPlatesTest, WhatAPadsFileLeavesInAPadSettlesOnValuesTheKnobsShow)
{
    auto& loaded = pad (2);
    SmartPadData data;
    // Starts from the pad's own data, so that the fields not set below stay valid and only the
    // chosen ones are out of range.
    loaded.toData (data);
    data.mode = 2;
    data.echo.lowCut = 10.0f;
    data.echo.highCut = 500.0f;
    data.reverb.mix = nan;
    loaded.fromData (data);
    // Loading must let the NaN through; if it were replaced here, the rest of the test would have
    // nothing to settle.
    ASSERT_TRUE (std::isnan (loaded.reverb.mix.get()));

    // Connected before the binding is made, because the binding's first copy from pad to plate is
    // one of the stores listed below.
    uitest::WriteCount lowCut (echo->settings.lowCut), highCut (echo->settings.highCut), mix (reverb->settings.mix);
    // The counts only grow, so their sum changes whenever one of them does and can serve as the
    // single activity number.
    const auto activity = [&] { return lowCut.count() + highCut.count() + mix.count(); };
    uitest::PadBinding binding (loaded, *echo, *reverb);
    ASSERT_TRUE (uitest::runUntilIdle (activity)) << "the plates and the pad never settle";

    // Checks three places for each value: the plate's parameter, its knob and the pad. A
    // write-back that stopped at the plate would leave the pad with the bad value and fail the
    // last three lines.
    const auto settled = [&] (const char* label)
    {
        SCOPED_TRACE (label);
        EXPECT_EQ (echo->settings.lowCut.get(), 20.0f);
        EXPECT_EQ (echo->settings.highCut.get(), 1000.0f);
        EXPECT_EQ (reverb->settings.mix.get(), 0.0f);
        EXPECT_EQ (plateKnob (*echo, "lowCutKnob").getValue(), 0.0);
        EXPECT_EQ (plateKnob (*echo, "highCutKnob").getValue(), 0.0);
        EXPECT_EQ (plateKnob (*reverb, "levelKnob").getValue(), 0.0);
        EXPECT_EQ (loaded.echo.lowCut.get(), echo->settings.lowCut.get());
        EXPECT_EQ (loaded.echo.highCut.get(), echo->settings.highCut.get());
        EXPECT_EQ (loaded.reverb.mix.get(), reverb->settings.mix.get());
    };
    settled ("bound to the loaded pad");
    EXPECT_EQ (lowCut.values, (std::vector<float> { 10.0f, 20.0f }));
    EXPECT_EQ (highCut.values, (std::vector<float> { 500.0f, 1000.0f }));
    // The list can't be compared as a whole as for the cuts, since the NaN in it equals nothing.
    ASSERT_EQ (mix.count(), 2) << "NaN from the pad, then the knob's start";
    EXPECT_TRUE (std::isnan (mix.values[0]));

    // The knob stands at its start already: the write-back still comes, once.
    loaded.reverb.mix.set (nan);
    ASSERT_TRUE (uitest::runUntilIdle (activity)) << "the plates and the pad never settle";
    settled ("NaN again while bound");
    // Two stores from the first exchange and two from this one. The counter stays connected
    // throughout.
    EXPECT_EQ (mix.count(), 4);
}

TEST_F (EffectPlatesTest, APlateGoesWithUpdatesStillPending)
{
    // Four values that leave the knobs something to do later: one not a number, one plain, one
    // between steps (0.3 * 5 = 1.5) and one below the range. The loop must not run before the
    // plates are gone, or nothing would be pending any more. There are no expectations, so the
    // test passes by getting through the loop unharmed.
    echo->settings.lowCut.set (nan);
    echo->settings.delay.set (0.7f);
    reverb->settings.model.set (0.3f);
    reverb->settings.mix.set (-1.0f);
    echo.reset();
    reverb.reset();
    testsupport::runMessageLoopFor (50);   // AddressSanitizer reports a late update that reached them
}

TEST_F (EffectPlatesTest, EchoScaleDotsAndTheFilterAreaAtTwoWidths)
{
    echo->setSize (743, 300);
    const auto image = uitest::paintComponent (*echo);
    uitest::saveForReview (image, "EchoPlate");

    // The filter area: what the switch column, three big knobs and their margins leave, less 20 px
    // at each side, halved; the small knobs' centres 28 px above the body's middle.
    const int filterLeft = 138 + 117 + 20, filterRight = 743 - 20 - 117 - 30 - 117 - 20;
    const int width = filterRight - filterLeft;
    const int y = 55 + (300 - 55) / 2 - 28;
    // With an odd width the left half takes the spare pixel, hence width - width / 2 here and
    // width / 2 for the right half.
    const juce::Point<int> lowCut { filterLeft + (width - width / 2) / 2, y };
    const juce::Point<int> highCut { filterLeft + (width - width / 2) + (width / 2) / 2, y };
    EXPECT_EQ (plateKnob (*echo, "lowCutKnob").getBounds(), juce::Rectangle<int> (lowCut.x - 28, y - 28, 57, 57));
    EXPECT_EQ (plateKnob (*echo, "highCutKnob").getBounds(), juce::Rectangle<int> (highCut.x - 28, y - 28, 57, 57));

    // Angles run clockwise from straight up, so x takes the sine and y the negated cosine. The low
    // cut's dot at -135 degrees is at 316 - 26.87 and 149 + 26.87, cut to pixel (289, 175).
    for (auto [centre, angle] : { std::pair (lowCut, -135.0), std::pair (lowCut, 135.0), std::pair (highCut, -135.0), std::pair (highCut, 135.0) })
    {
        const auto a = angle * juce::MathConstants<double>::pi / 180.0;
        const juce::Point<int> dot { (int) (centre.x + 38.0 * std::sin (a)), (int) (centre.y - 38.0 * std::cos (a)) };
        SCOPED_TRACE (dot.toString());
        EXPECT_EQ (pixel (image, dot.x, dot.y), EchoPlate::amber);
        EXPECT_EQ (pixel (image, dot.x + 1, dot.y + 1), EchoPlate::amber);
        // Bounds the dot's size: four pixels to the right of its first pixel the amber must have
        // ended.
        EXPECT_NE (pixel (image, dot.x + 4, dot.y), EchoPlate::amber);
    }

    // At 578 px wide nothing is left for the filters: both small knobs sit on the area's left edge.
    echo->setSize (578, 300);
    // The fixed parts right of the area take 304 px, so its right edge would be 274, one pixel
    // left of its left edge at 275. The width has to count as zero then, not as negative.
    const auto edge = 138 + 117 + 20;
    EXPECT_EQ (plateKnob (*echo, "lowCutKnob").getBounds().getCentreX(), edge);
    EXPECT_EQ (plateKnob (*echo, "highCutKnob").getBounds().getCentreX(), edge);
}

TEST_F (EffectPlatesTest, ReverbKnobsSitAboutThePlatesMiddle)
{
    // The second size has an odd height, so the halves are cut to whole pixels: 341 / 2 is 170. At
    // 743 px the middle is 371, which puts the centres at 181 for the level, 315 and 427 for the
    // cuts and 601 for the size.
    for (auto size : { juce::Point<int> (743, 300), juce::Point<int> (800, 341) })
    {
        reverb->setSize (size.x, size.y);
        const auto w = size.x, h = size.y;
        const auto centre = [&] (const char* id) { return plateKnob (*reverb, id).getBounds().getCentre(); };
        EXPECT_EQ (centre ("lowCutKnob"), juce::Point<int> (w / 2 - 56, h / 2));
        EXPECT_EQ (centre ("highCutKnob"), juce::Point<int> (w / 2 + 56, h / 2));
        EXPECT_EQ (centre ("levelKnob"), juce::Point<int> (w / 2 - 56 - 134, h / 2));
        EXPECT_EQ (centre ("modelKnob"), juce::Point<int> (w / 2 + 56 + 174, h / 2));
        EXPECT_EQ (plateKnob (*reverb, "modelKnob").getWidth(), 102);
        EXPECT_EQ (plateKnob (*reverb, "levelKnob").getWidth(), 76);
        // The switch's centre is 120 px left of the level knob's: at 743 px that is 61, and half
        // of its 25 px, cut to 12, gives the left edge at 49.
        EXPECT_EQ (plateChild<ReverbPlate::PowerSwitch> (*reverb).getBounds(),
                   juce::Rectangle<int> (w / 2 - 56 - 134 - 120 - 12, h / 2 - 33, 25, 67));
    }
    uitest::saveForReview (uitest::paintComponent (*reverb), "ReverbPlate");
}

TEST_F (EffectPlatesTest, PowerSwitchesFlipOnAndTheirLookFollowsOnOnly)
{
    // One property shared by all four switches, so each click starts from the state the one before
    // left.
    LocalProperty<bool> on { false };
    EchoPowerSwitch echoSwitch (on);
    ReverbPowerSwitch reverbSwitch (on);
    MegaPhonePowerButton megaPhone (on);
    PitchShiftPowerSwitch pitchShift (on);
    echoSwitch.setSize (40, 105);
    reverbSwitch.setSize (25, 67);
    megaPhone.setSize (65, 65);
    pitchShift.setSize (150, 120);

    // The centres of these two rectangles, (32, 42) for the face and (32, 8) for the lamp, are the
    // pixels read further down.
    EXPECT_EQ (megaPhone.getFace(), juce::Rectangle<int> (15, 25, 35, 35));
    EXPECT_EQ (megaPhone.getLamp(), juce::Rectangle<int> (29, 5, 7, 7));

    for (auto* b : std::initializer_list<juce::Button*> { &echoSwitch, &reverbSwitch, &megaPhone, &pitchShift })
    {
        const auto before = on.get();
        // The click is posted to the message loop and not carried out here, so the flip has to be
        // waited for.
        b->triggerClick();
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return on.get() != before; }));
        EXPECT_FALSE (b->getToggleState()) << "the look is on's, not the button's toggle state";
    }
    EXPECT_FALSE (on.get()) << "four clicks";

    // The echo lever's lit tip stands up while on; the reverb thumb is up; the lamp is lit; the
    // pitch-shift thumb is above the track's middle. A binding sets on as a click does.
    for (bool state : { true, false })
    {
        SCOPED_TRACE (state ? "on" : "off");
        on.set (state);
        const auto lever = uitest::paintComponent (echoSwitch);
        EXPECT_EQ (pixel (lever, 20, 25) == EchoPlate::amber, state);
        // Holds in both states: while off the lever's tip may be down here, but it is not lit.
        EXPECT_NE (pixel (lever, 20, 85), EchoPlate::amber);
        const auto thumb = uitest::paintComponent (reverbSwitch);
        EXPECT_EQ (uitest::colourNear (pixel (thumb, 12, 17), 0xffffffff, 24), state);
        EXPECT_EQ (uitest::colourNear (pixel (thumb, 12, 50), 0xffffffff, 24), ! state);
        // Both positions keep 2 px from the ends of the 67 px switch: 2 + 29.5 = 31.5 when up,
        // 35.5 + 29.5 = 65 when down. Their centres, at y 16.75 and 50.25, explain the pixels 17
        // and 50 read above.
        EXPECT_EQ (reverbSwitch.getThumb(), juce::Rectangle<float> (2.0f, state ? 2.0f : 35.5f, 21.0f, 29.5f));
        const auto lamp = uitest::paintComponent (megaPhone);
        EXPECT_EQ (pixel (lamp, 32, 8), state ? 0xfffff0f0u : 0xff430a0au);
        EXPECT_EQ (pitchShift.getThumb().getCentreY(), pitchShift.getTrack().getCentreY() + (state ? -18.5f : 18.5f));
    }

    // The push button darkens only while held (a click's flash holds it down for a moment).
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return megaPhone.getState() == juce::Button::buttonNormal; }));
    // Paints the button afresh at each call, so the colour belongs to the state set just before.
    const auto face = [&] { return pixel (uitest::paintComponent (megaPhone), 32, 42); };
    EXPECT_EQ (face(), 0xff626262u);
    megaPhone.setState (juce::Button::buttonDown);
    EXPECT_EQ (face(), 0xff464646u);
    megaPhone.setState (juce::Button::buttonNormal);
    EXPECT_EQ (face(), 0xff626262u);
}

TEST_F (EffectPlatesTest, LabelsAreFixedTextsOutOfTheFocusChainAndOnlyTheReverbsAreAccessible)
{
    const struct
    {
        const char* label;
        juce::Component* plate;
        bool accessible;
        juce::StringArray texts;
    } cases[] = {
        { "echo", echo.get(), false,
          { "LEVEL", "DELAY", "DECAY", "LOW CUT", "HIGH CUT", "20Hz", "500Hz", "1kHz", "20kHz", juce::translate ("ON"), juce::translate ("OFF") } },
        { "reverb", reverb.get(), true,
          { "LEVEL", " 0", "10", "LOW CUT", "20", "500", "HIGH CUT", "1K", "20K", " I ", " 0 ", "SMALL HALL", " S ", " M ", " L ", " XL", "XXL" } },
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
            EXPECT_EQ (l->isAccessible(), c.accessible) << l->getText();
            EXPECT_TRUE (l->isVisible());
        }
        // Both lists are sorted, so the order of the children doesn't matter, but a missing, extra
        // or doubled label still fails. LEVEL, LOW CUT and the others must each occur just as
        // often as listed.
        texts.sort (false);
        auto expected = c.texts;
        expected.sort (false);
        EXPECT_EQ (texts, expected);
    }

    EXPECT_EQ (plateKnob (*reverb, "modelKnob").getDescription(), "Size Model");
    EXPECT_EQ (plateKnob (*reverb, "lowCutKnob").getDescription(), "Low Cut Filter");
}

TEST_F (EffectPlatesTest, EchoTicksStayWhileItsKnobTurnsAndReverbPointersHaveTheirSizesLength)
{
    // The echo knob: the ticks are the same at every position, the picture is not.
    EchoLookAndFeel echoLook;
    EffectRotary knob;
    knob.setLookAndFeel (&echoLook);
    // From 225 to 495 degrees, a sweep of 270, so the middle value stands at 360, straight up.
    knob.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setSize (117, 117);

    std::vector<juce::Image> pictures;
    for (double v : { 0.0, 0.5, 1.0 })
    {
        knob.setValue (v, juce::dontSendNotification);
        pictures.push_back (uitest::paintComponent (knob));
    }
    for (int i = 0; i < EchoLookAndFeel::numTicks; ++i)
    {
        // Starts at -135 degrees and goes on in steps of 15, so tick 9 stands straight up. The 0.5
        // taken off below turns a position into a pixel index, as pixel n covers n to n + 1: at
        // tick 9, x is 58.5 - 0.5 = 58.
        const auto a = -2.3561945 + i * 0.2617994;
        const juce::Point<int> tick { juce::roundToInt (58.5 + 50.5 * std::sin (a) - 0.5), juce::roundToInt (58.5 - 50.5 * std::cos (a) - 0.5) };
        for (const auto& p : pictures)
            EXPECT_EQ (pixel (p, tick.x, tick.y), EchoLookAndFeel::tickColour) << "tick " << i;
    }
    // The knob's light pointer stands up at the middle position only.
    EXPECT_TRUE (uitest::colourNear (pixel (pictures[1], 58, 40), 0xfff0f0f0, 12));
    EXPECT_FALSE (uitest::colourNear (pixel (pictures[0], 58, 40), 0xfff0f0f0, 12));
    EXPECT_FALSE (uitest::colourNear (pixel (pictures[2], 58, 40), 0xfff0f0f0, 12));
    knob.setLookAndFeel (nullptr);

    // The reverb pointer runs from the rim inwards for its size's length.
    const struct
    {
        int size;
        int side;
        float length;
    } sizes[] = { { 0, 57, 13.1f }, { 1, 76, 17.56f }, { 2, 102, 23.79f } };
    for (const auto& s : sizes)
    {
        SCOPED_TRACE (s.size);
        ReverbLookAndFeel look (s.size);
        EXPECT_EQ (look.pointerLength, s.length);
        EffectRotary r;
        r.setLookAndFeel (&look);
        // The same 225 to 495 degrees as the echo knob, here converted with the radians in one
        // degree.
        r.setRotaryParameters (225.0f * 0.017453292f, 495.0f * 0.017453292f, true);
        r.setRange (0.0, 1.0, 0.0);
        r.setSize (s.side, s.side);
        r.setValue (0.5, juce::dontSendNotification);   // straight up
        const auto image = uitest::paintComponent (r);
        const auto x = s.side / 2;
        EXPECT_EQ (pixel (image, x, 2), 0xffffffffu);
        // Two pixels inside the pointer's inner end, and the next line two pixels beyond it. For
        // the 57 px knob the length of 13.1 gives y 11, which must be white, and y 15, which must
        // not.
        EXPECT_EQ (pixel (image, x, (int) s.length - 2), 0xffffffffu);
        EXPECT_NE (pixel (image, x, (int) s.length + 2), 0xffffffffu);
        r.setLookAndFeel (nullptr);
    }
    // Sizes outside 0 to 2 are brought to the nearest valid one.
    EXPECT_EQ (ReverbLookAndFeel (7).size, 2);
    EXPECT_EQ (ReverbLookAndFeel (-1).size, 0);
}
} // namespace
