/*
 * Exercises the local, unsynchronised settings of a pad's effects: their defaults, reset and
 * assignment. Each property announces a change through its own signal, and the tests connect to
 * these to see which members were written and in what order. A member that already holds the new
 * value stays silent, while NaN counts as different from everything, itself included.
 */
#include <sync/PadEffectSlot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
/** Every float member of a slot with its name, in block order. */
std::vector<std::pair<std::string, LocalProperty<float>*>> floatsOf (PadEffectSlot& s)
{
    // The pointers lead into the slot passed in, so the list must not outlive it. Its order has to
    // match the table of expected defaults, which is compared by position.
    return { { "reverb.mix", &s.reverb.mix }, { "reverb.lowCut", &s.reverb.lowCut }, { "reverb.highCut", &s.reverb.highCut },
             { "reverb.model", &s.reverb.model }, { "echo.lowCut", &s.echo.lowCut }, { "echo.highCut", &s.echo.highCut },
             { "echo.delay", &s.echo.delay }, { "echo.mix", &s.echo.mix }, { "echo.decay", &s.echo.decay },
             { "pitchShift.semitones", &s.pitchShift.semitones }, { "distortion.intensity", &s.distortion.intensity },
             { "robot.mix", &s.robot.mix } };
}

std::vector<LocalProperty<bool>*> switchesOf (PadEffectSlot& s)
{
    return { &s.reverb.enabled, &s.echo.enabled, &s.pitchShift.enabled, &s.distortion.enabled, &s.voiceDisguise.enabled,
             &s.robot.enabled };
}
} // namespace

TEST (PadEffectSlot, StartsAtThePublishedDefaults)
{
    PadEffectSlot slot;
    // The last value is the float nearest to a third, the same one that 1.0f / 3.0f gives.
    const std::vector<float> expected { 0.5f, 233.0f, 3111.0f, 0.6f, 140.0f, 5750.0f, 0.165f, 0.5f, 0.5f, 7.0f, 0.7f, 0.33333334f };

    const auto floats = floatsOf (slot);
    // Must stop the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ (floats.size(), expected.size());

    for (size_t i = 0; i < floats.size(); ++i)
    {
        SCOPED_TRACE (floats[i].first);
        EXPECT_EQ (floats[i].second->get(), expected[i]);
    }

    for (auto* on : switchesOf (slot))
        EXPECT_FALSE (on->get());
}

TEST (PadEffectSlot, ResetAnnouncesOnlyWhatDiffered)
{
    PadEffectSlot slot;
    std::vector<std::string> heard;

    // The name is copied into the handler, since the list it comes from is gone after this loop
    // while the handlers run later.
    for (auto& [name, value] : floatsOf (slot))
        value->changed.connect ([&heard, n = name] (float) { heard.push_back (n); });

    for (auto* on : switchesOf (slot))
        on->changed.connect ([&heard] (bool) { heard.push_back ("switch"); });

    slot.reset();
    EXPECT_TRUE (heard.empty());

    slot.echo.delay.set (0.9f);
    slot.robot.mix.set (std::numeric_limits<float>::quiet_NaN());
    slot.voiceDisguise.enabled.set (true);
    // The three set calls above have announced themselves, and only the reset is of interest.
    heard.clear();

    slot.reset();
    // The order is that of the effect blocks, not of the set calls: voiceDisguise was changed last
    // but lies between echo and robot.
    EXPECT_EQ (heard, (std::vector<std::string> { "echo.delay", "switch", "robot.mix" }));
    EXPECT_EQ (slot.robot.mix.get(), 1.0f / 3.0f);
    EXPECT_FALSE (slot.voiceDisguise.enabled.get());
}

TEST (PadEffectSlot, AssignCopiesEveryMemberAndTreatsNaNAsAChange)
{
    PadReverbParams source, target;
    source.enabled.set (true);
    source.lowCut.set (400.0f);
    source.model.set (std::numeric_limits<float>::quiet_NaN());
    // Both sides hold NaN before the handlers are connected, so the count below comes from assign
    // alone.
    target.model.set (std::numeric_limits<float>::quiet_NaN());

    int modelChanges = 0, mixChanges = 0;
    target.model.changed.connect ([&] (float) { ++modelChanges; });
    target.mix.changed.connect ([&] (float) { ++mixChanges; });

    target.assign (source);

    EXPECT_TRUE (target.enabled.get());
    EXPECT_EQ (target.lowCut.get(), 400.0f);
    EXPECT_TRUE (std::isnan (target.model.get()));
    EXPECT_EQ (modelChanges, 1);   // NaN never equals NaN
    // Both mixes still have the same default, so copying it announces nothing.
    EXPECT_EQ (mixChanges, 0);
}
