/*
 * Checks which voice-effect pad drives the effect slot of a channel when pads are engaged,
 * released, edited or selected. The rig gives its pads distinct pitch shifts, so reading a slot's
 * semitones reveals the pad behind it. A table of step sequences covers the rules for pads that
 * share an input. The later tests look at the two-way binding, at leaving the voice-effect kind,
 * at the selected pad and at enabling late.
 */
#include <session/EffectsPads.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Mode = SmartPad::ModeType;

/** A model with the voice-effect pads on. Pad k is a voice-effect pad with no inputs whose pitch
    shift is 20 + k semitones, so a slot's semitones tell which pad drives it (7: none). */
struct Rig
{
    // Clears the first input, so a pad drives a slot only after a test has named one. The effects
    // are enabled last, when the pads already have their kind and pitch.
    explicit Rig (int voicePads)
    {
        for (int k = 0; k < voicePads; ++k)
        {
            auto& pad = pads.getPad (k);
            pad.mode = Mode::voiceEffect;
            pad.fxInput1 = -1;
            pad.pitchShift.semitones = 20.0f + (float) k;
        }

        fx.enabled = true;
    }

    /** The pad driving a channel by its semitones, -1 for a slot at its defaults. */
    int heard (int channel)
    {
        // A slot at 21 semitones gives 1, the pad that set it. The default of 7 lies outside the
        // pads' values, so it can't be mistaken for one of them.
        const float s = fx.getSlot (channel).pitchShift.semitones.get();
        return s == PadPitchShiftParams::defaultSemitones ? -1 : juce::roundToInt (s - 20.0f);
    }

    // which counts from 1 to 4, as in the names of the properties; other values would index
    // outside the array.
    LocalProperty<int>& input (int pad, int which)
    {
        auto& p = pads.getPad (pad);
        LocalProperty<int>* inputs[] = { &p.fxInput1, &p.fxInput2, &p.fxInput3, &p.fxInput4 };
        return *inputs[which - 1];
    }

    void engage (int pad) { pads.getPad (pad).pressed = true; }
    void release (int pad) { pads.getPad (pad).pressed = false; }

    // fx is constructed on pads, so pads has to be declared first.
    SmartPads pads;
    EffectsPads<16> fx { pads };
};

// One action of a table row. Only input uses which and value, and disable uses none of the
// numbers.
struct Step
{
    enum Kind { engage, release, input, disable } kind;
    int pad = 0, which = 0, value = 0;
};

Step engage (int pad) { return { Step::engage, pad }; }
Step release (int pad) { return { Step::release, pad }; }
Step input (int pad, int which, int value) { return { Step::input, pad, which, value }; }
Step disable() { return { Step::disable }; }
} // namespace

// Momentary voice-effect pads: pressed is active.
TEST (EffectsPads, SlotsFollowTheNewestEngagedPadPerInput)
{
    struct Case
    {
        const char* label;
        std::vector<Step> steps;
        std::vector<bool> active;                     // pads 0, 1, 2 afterwards
        std::vector<std::pair<int, int>> heard;       // (channel, driving pad or -1)
    };

    // In the pairwise case pads 1 and 2 both have input 3 in second position, so engaging pad 2
    // releases pad 1. Pad 0 has it in first position and stays active, though slot 3 now hears pad
    // 2. Where a pad is released this way its pressed flag was never cleared, so active has to be
    // read separately. Channels 0 to 16 name a slot; in the last row pads 1 and 2 share 17 and
    // still leave each other alone.
    const std::vector<Case> cases {
        { "two pads on one input's first position: the second releases the first",
          { input (0, 1, 3), input (1, 1, 3), engage (0), engage (1) }, { false, true, false }, { { 3, 1 } } },
        { "first and second position of one input: both stay, the second is heard",
          { input (0, 1, 3), input (1, 2, 3), engage (0), engage (1) }, { true, true, false }, { { 3, 1 } } },
        { "positions compare pairwise, never across",
          { input (0, 1, 3), input (1, 2, 3), input (2, 2, 3), engage (0), engage (1), engage (2) },
          { true, false, true }, { { 3, 2 } } },
        { "releasing the driving pad falls back to the older one",
          { input (0, 1, 3), input (1, 2, 3), engage (0), engage (1), release (1) }, { true, false, false }, { { 3, 0 } } },
        { "releasing the last pad returns the slot to its defaults",
          { input (0, 1, 3), engage (0), release (0) }, { false, false, false }, { { 3, -1 } } },
        { "all four inputs -1 change no slot",
          { engage (0) }, { true, false, false }, { { 0, -1 }, { 3, -1 }, { 16, -1 } } },
        { "an engaged pad's new input is added; the old input keeps it until release",
          { input (0, 2, 3), engage (0), input (0, 2, 5) }, { true, false, false }, { { 3, 0 }, { 5, 0 } } },
        { "... and the release clears both",
          { input (0, 2, 3), engage (0), input (0, 2, 5), release (0) }, { false, false, false }, { { 3, -1 }, { 5, -1 } } },
        { "one pad drives all of its inputs",
          { input (0, 1, 0), input (0, 3, 6), input (0, 4, 16), engage (0) }, { true, false, false }, { { 0, 0 }, { 6, 0 }, { 16, 0 }, { 1, -1 } } },
        { "disabling while engaged leaves the slots",
          { input (0, 1, 3), engage (0), disable(), release (0) }, { false, false, false }, { { 3, 0 } } },
        { "inputs beyond the slots name none and release nobody",
          { input (0, 1, 3), input (1, 1, 17), input (1, 2, -5), input (2, 1, 17), engage (0), engage (1), engage (2) },
          { true, true, true }, { { 3, 0 }, { 0, -1 }, { 16, -1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new rig per row, so no engaged pad or changed slot carries over.
        Rig rig (3);

        for (const auto& s : c.steps)
        {
            switch (s.kind)
            {
                case Step::engage: rig.engage (s.pad); break;
                case Step::release: rig.release (s.pad); break;
                // Reaches a pad that may be engaged already, which is how the rows about a new
                // input work.
                case Step::input: rig.input (s.pad, s.which).set (s.value); break;
                case Step::disable: rig.fx.enabled = false; break;
            }
        }

        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (rig.pads.getPad (k).active.get(), c.active[(size_t) k]) << "pad " << k;

        for (const auto& [channel, pad] : c.heard)
            EXPECT_EQ (rig.heard (channel), pad) << "channel " << channel;
    }
}

TEST (EffectsPads, DrivingPadIsBoundBothWaysAndLetGoOnRelease)
{
    Rig rig (1);
    auto& pad = rig.pads.getPad (0);
    auto& slot = rig.fx.getSlot (2);
    pad.fxInput1 = 2;
    pad.echo.enabled = true;
    pad.reverb.mix = 0.25f;
    rig.engage (0);

    // Both values were set before the pad was engaged, so binding has to copy the pad's state into
    // the slot and not merely pass on later changes.
    EXPECT_TRUE (slot.echo.enabled.get());
    EXPECT_EQ (slot.reverb.mix.get(), 0.25f);

    pad.robot.enabled = true;   // turns pitch shift off in the pad: the slot hears both
    EXPECT_TRUE (slot.robot.enabled.get());
    slot.echo.delay = 0.3f;     // the other way too
    EXPECT_EQ (pad.echo.delay.get(), 0.3f);

    rig.release (0);
    // After the release there is no older pad to fall back to, so the slot is unbound and returns
    // to its defaults.
    EXPECT_EQ (rig.fx.getBoundPad (2), -1);
    EXPECT_FALSE (slot.echo.enabled.get());
    pad.echo.decay = 0.9f;      // no longer bound
    EXPECT_EQ (slot.echo.decay.get(), PadEchoParams::defaultDecay);
}

TEST (EffectsPads, LeavingTheVoiceEffectKindReleasesTheSlot)
{
    Rig rig (1);
    auto& pad = rig.pads.getPad (0);
    pad.fxInput1 = 4;
    rig.engage (0);
    ASSERT_EQ (rig.heard (4), 0);

    // The pad is still pressed here; the change of kind alone has to end the engagement and cut
    // the binding.
    pad.mode = Mode::sound;
    EXPECT_FALSE (pad.active.get());
    EXPECT_EQ (rig.heard (4), -1);
    EXPECT_TRUE (rig.fx.getEngagedPads (4).empty());
    pad.pitchShift.semitones = 3.0f;
    EXPECT_EQ (rig.fx.getSlot (4).pitchShift.semitones.get(), PadPitchShiftParams::defaultSemitones);
}

TEST (EffectsPads, TheSelectedPadIsHeardOnItsInputsWhileEdited)
{
    Rig rig (2);
    rig.pads.getPad (0).fxInput1 = 1;
    rig.pads.getPad (1).fxInput2 = 1;

    // Selecting is enough to make the pad heard, as pad 0 is never pressed in this test.
    rig.pads.selectedPad = 0;
    EXPECT_EQ (rig.heard (1), 0);
    rig.pads.getPad (0).pitchShift.semitones = 30.0f;
    EXPECT_EQ (rig.fx.getSlot (1).pitchShift.semitones.get(), 30.0f);

    // Another pad's engagement and release leave the edited pad audible.
    rig.engage (1);
    rig.release (1);
    EXPECT_EQ (rig.fx.getBoundPad (1), 0);

    // The edited pad moves with its input: slot 1 goes back to its defaults at once. An engaged
    // pad that isn't selected keeps its old slot until release, as the table above shows.
    rig.pads.getPad (0).fxInput1 = 2;
    EXPECT_EQ (rig.fx.getBoundPad (2), 0);
    EXPECT_EQ (rig.heard (1), -1);

    rig.pads.selectedPad = -1;
    EXPECT_EQ (rig.heard (2), -1);
}

TEST (EffectsPads, DisabledFromTheStartConnectsNothing)
{
    SmartPads pads;
    EffectsPads<16> fx (pads);
    auto& pad = pads.getPad (0);
    pad.mode = Mode::voiceEffect;
    pad.pitchShift.semitones = 1.0f;
    pad.pressed = true;
    // The slot ignores a pressed voice-effect pad for as long as enabled has not been set.
    EXPECT_EQ (fx.getSlot (0).pitchShift.semitones.get(), PadPitchShiftParams::defaultSemitones);

    // Enabling takes the pads that are engaged already.
    fx.enabled = true;
    EXPECT_EQ (fx.getSlot (0).pitchShift.semitones.get(), 1.0f);
}
