/*
 * Exercises the pads that act on the mixer: choosing an action sets a pad's defaults, holding the
 * pad raises a flag for its action, and the flags steer the censor sound and the fade gain. A test
 * changes observable pad values, then calls renderCensor or processFade as an audio callback would
 * and compares the samples. The pads, formats and engine parameters are shared with the mixer by
 * the rig, so a change to them shows in the next block. Changes to fadeActive arrive through the
 * message loop, which therefore has to be pumped between blocks.
 */
#include "AudioTestFiles.h"

#include <session/MixerPads.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace
{
using Action = SmartPad::MixerActionType;
using Trigger = SmartPad::TriggerModeType;

AudioEngineParams engineAt (double rate)
{
    AudioEngineParams p;
    p.sampleRate = rate;
    p.blockSize = 480;
    return p;
}

/** A model, the WAV format and mixer pads built at a rate (48 kHz unless told) with blocks of 480. */
struct Rig
{
    explicit Rig (double rate = 48000.0) : params (engineAt (rate))
    {
        // The manager takes ownership of the format, and true makes it the default one.
        formats.registerFormat (new juce::WavAudioFormat(), true);
    }

    // The mixer already watches the pads here, so choosing the action also applies that action's
    // defaults. Settings a test wants to differ must be assigned after this call.
    SmartPad& actionPad (int index, Action action)
    {
        auto& pad = pads.getPad (index);
        pad.mode = SmartPad::ModeType::mixerAction;
        pad.mixerAction = action;
        return pad;
    }

    /** Runs the fade for count samples in blocks of 480, pumping the message loop between blocks. */
    std::vector<float> fadeGains (int count, const std::function<void (int)>& beforeBlock = {})
    {
        // The count is rounded up to whole blocks of 480. The block is never cleared, so the
        // collected values are right only if processFade writes a gain to each sample. The
        // callback receives the index of the block's first sample, which lets a test press or
        // release a pad at an exact point.
        std::vector<float> gains;
        juce::AudioBuffer<float> block (1, 480);

        for (int done = 0; done < count; done += 480)
        {
            if (beforeBlock)
                beforeBlock (done);

            mixer.processFade (block);
            gains.insert (gains.end(), block.getReadPointer (0), block.getReadPointer (0) + 480);
            runMessageLoopFor (0);
        }

        return gains;
    }

    // The mixer is built from the members above it, so it has to stay declared last: it is then
    // constructed after them and destroyed before them.
    AudioEngineParams params;
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    SmartPads pads;
    MixerPads mixer { pads, formats, params };
};

/** The first sample index from `from` on whose gain is value, -1 when none. */
int firstAt (const std::vector<float>& gains, float value, size_t from = 0)
{
    // The comparison is exact on purpose, since a finished fade has to land on 0 or 1 and not
    // merely near it.
    for (size_t i = from; i < gains.size(); ++i)
        if (gains[i] == value)
            return (int) i;
    return -1;
}

/** Whether every gain from `from` on is value. */
bool allAt (const std::vector<float>& gains, float value, size_t from = 0)
{
    // An empty range counts as true, so callers have to pass a start index inside the vector.
    return std::all_of (gains.begin() + (std::ptrdiff_t) from, gains.end(), [value] (float g) { return g == value; });
}
} // namespace

TEST (MixerPads, ChoosingAnActionGivesItsDefaults)
{
    struct Case
    {
        Action action;
        Trigger trigger;
        float fadeIn, fadeOut;   // seconds the pad holds afterwards (it held 1 and 2)
    };

    const Case cases[] = {
        { Action::censor, Trigger::momentary, 1.0f, 2.0f },
        { Action::trashTalk, Trigger::momentary, 1.0f, 2.0f },
        { Action::backChannel, Trigger::latching, 1.0f, 2.0f },
        { Action::fadeInOut, Trigger::latching, 3.0f, 3.0f },
        { Action::ducking, Trigger::momentary, 1.0f, 2.0f },
        { static_cast<Action> (9), Trigger::latching, 1.0f, 2.0f },   // none of the five: nothing changes
    };

    // A fresh rig for each row keeps one action's defaults from leaking into the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.action);
        Rig rig;
        auto& pad = rig.pads.getPad (5);
        pad.triggerMode = Trigger::latching;
        pad.fadeInSeconds = 1.0f;
        pad.fadeOutSeconds = 2.0f;
        pad.fadeExcludeHost = true;
        pad.mixerAction = static_cast<Action> (7);   // none of the five, so every choice below is a change
        pad.mode = SmartPad::ModeType::mixerAction;
        // Latching is set again after the kind and the placeholder action, so a momentary result
        // can come only from the action chosen next.
        pad.triggerMode = Trigger::latching;
        pad.mixerAction = c.action;

        EXPECT_EQ (pad.triggerMode.get(), c.trigger);
        EXPECT_EQ (pad.fadeInSeconds.get(), c.fadeIn);
        EXPECT_EQ (pad.fadeOutSeconds.get(), c.fadeOut);
        // Fading is the one action that turns the host exclusion off; the other rows, the unknown
        // action included, keep the true set above.
        EXPECT_EQ (pad.fadeExcludeHost.get(), c.action != Action::fadeInOut);
    }
}

TEST (MixerPads, PadsLoadedBeforehandKeepTheirSettings)
{
    SmartPads pads;
    auto& pad = pads.getPad (2);
    pad.mode = SmartPad::ModeType::mixerAction;
    pad.mixerAction = Action::fadeInOut;
    pad.fadeOutSeconds = 0.0f;
    pad.triggerMode = Trigger::momentary;

    juce::AudioFormatManager formats;
    auto params = engineAt (48000.0);
    // The mixer is built after the pad was set up. Had it applied the fade defaults to existing
    // pads, the fade-out would now be 3 s and the trigger latching.
    MixerPads mixer (pads, formats, params);
    EXPECT_EQ (pad.fadeOutSeconds.get(), 0.0f);
    EXPECT_EQ (pad.triggerMode.get(), Trigger::momentary);

    pad.active = true;
    juce::AudioBuffer<float> gains (1, 16);
    // With a fade-out of 0 s the very first gain is already zero, which shows that the kept
    // setting is also the one in use.
    mixer.processFade (gains);
    EXPECT_EQ (gains.getSample (0, 0), 0.0f);
}

TEST (MixerPads, FlagsFollowTheirGroupsAndUnknownActionsChangeNothing)
{
    Rig rig;
    auto& ducking = rig.actionPad (0, Action::ducking);
    auto& trash = rig.actionPad (1, Action::trashTalk);
    auto& back = rig.actionPad (2, Action::backChannel);
    auto& unknown = rig.actionPad (3, static_cast<Action> (9));

    unknown.active = true;
    EXPECT_FALSE (rig.mixer.censorActive.get() || rig.mixer.trashTalkActive.get() || rig.mixer.backChannelActive.get()
                  || rig.mixer.duckingActive.get() || rig.mixer.fadeExcludesHost.get());
    EXPECT_TRUE (allAt (rig.fadeGains (480), 1.0f));

    ducking.active = true;
    trash.active = true;
    back.active = true;
    EXPECT_TRUE (rig.mixer.duckingActive.get() && rig.mixer.trashTalkActive.get() && rig.mixer.backChannelActive.get());
    EXPECT_TRUE (rig.mixer.getActionFlags().ducking && rig.mixer.getActionFlags().backChannel);

    // A held pad that changes its action leaves the old group, is released and takes the new defaults.
    ducking.triggerMode = Trigger::latching;
    ducking.mixerAction = Action::trashTalk;
    EXPECT_FALSE (rig.mixer.duckingActive.get());
    EXPECT_FALSE (ducking.active.get());
    EXPECT_EQ (ducking.triggerMode.get(), Trigger::momentary);
    // This flag is still held up by the other pad. Once that pad changes its kind below, the flag
    // drops, which shows that the converted pad joined the group released.
    EXPECT_TRUE (rig.mixer.trashTalkActive.get());

    // Leaving the mixer-action kind counts as a release.
    trash.mode = SmartPad::ModeType::sound;
    EXPECT_FALSE (rig.mixer.trashTalkActive.get());
    back.active = false;
    EXPECT_FALSE (rig.mixer.backChannelActive.get());
    EXPECT_FALSE (rig.mixer.getActionFlags().backChannel);
}

TEST (MixerPads, BeepIsTheTableRepeatedUngained)
{
    Rig rig;
    rig.actionPad (0, Action::censor).active = true;
    ASSERT_TRUE (rig.mixer.censorActive.get());
    ASSERT_TRUE (rig.mixer.getBeepPlayer().isPlaying());

    juce::AudioBuffer<float> block (2, 480);
    for (int b = 0; b < 3; ++b)
    {
        block.clear();
        rig.mixer.renderCensor (block);
        // The table is 48 entries long, one cycle of 1 kHz at 48 kHz, so a block of 480 holds ten
        // cycles. Exact equality rules out gain or interpolation on the way.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (block.getSample (ch, i), MixerPads::beepTable()[(size_t) ((b * 480 + i) % 48)]) << "block " << b << " sample " << i;
    }

    // Entries 12 and 36 are a quarter and three quarters through the cycle, so they are the two
    // peaks. They are not symmetric: the positive one stops just short of full scale.
    EXPECT_FLOAT_EQ (MixerPads::beepTable()[12], 32766.0f / 32768.0f);
    EXPECT_EQ (MixerPads::beepTable()[36], -1.0f);
}

TEST (MixerPads, NewestCensorPadChoosesBetweenItsFileAndTheBeep)
{
    Rig rig;
    const auto wav = rig.folder.file ("censor.wav");
    // A quarter second at 48 kHz, which the censor must loop while the pad is held.
    ASSERT_EQ (runTool ({ "sox", "-n", "-r", "48000", "-b", "16", "-c", "1", wav.getFullPathName(), "synth", "0.25", "sine", "700", "vol", "0.5" }).exitCode, 0);

    auto& beep = rig.actionPad (0, Action::censor);
    auto& custom = rig.actionPad (1, Action::censor);
    custom.censorCustom = true;
    custom.censorPath = wav.getFullPathName();

    // The order of pressing matters: the custom pad goes down last, so its file replaces the beep
    // although the beep pad is still held.
    beep.active = true;
    custom.active = true;
    EXPECT_TRUE (rig.mixer.getCensorFilePlayer().isPlaying());
    EXPECT_FALSE (rig.mixer.getBeepPlayer().isPlaying());

    // Render in real time for three lengths of the file: sound keeps coming after the first end.
    auto& player = rig.mixer.getCensorFilePlayer();
    const auto length = player.getLengthInSamples();
    ASSERT_EQ (length, 12000);
    juce::AudioBuffer<float> block (2, 480);
    juce::int64 audible = 0;
    double peak = 0.0;

    for (int b = 0; b < 3 * 12000 / 480; ++b)
    {
        // Reading before 480 samples are buffered could yield silence that has nothing to do with
        // looping, so the test gives the stream up to two seconds to fill.
        runMessageLoopUntil ([&] { return AudioStream::hasReady (player.getStream().getNumReady(), 480); }, 2000);
        rig.mixer.renderCensor (block);
        // A block spans seven cycles of 700 Hz, so one that is filled from the file reaches a peak
        // near 0.5, well over this limit.
        if (block.getMagnitude (0, 480) > 0.1f)
            audible += 480;
        peak = std::max (peak, (double) block.getMagnitude (0, 480));
        runMessageLoopFor (5);
    }

    // The loop renders 75 blocks, or 36000 samples. More than 24000 must be audible, which a file
    // of 12000 samples can reach only by repeating; the slack leaves room for some silent blocks.
    EXPECT_GT (audible, 2 * length);
    EXPECT_NEAR (peak, 0.5, 0.01);   // the file as it is, without the pads' gain
    EXPECT_TRUE (player.isPlaying());

    // Releasing the custom pad returns to the older pad's beep.
    custom.active = false;
    EXPECT_FALSE (player.isPlaying());
    EXPECT_TRUE (rig.mixer.getBeepPlayer().isPlaying());
    // The block still holds the last render, so an exact match shows that renderCensor replaces
    // the contents and that the beep starts again at the table's first entry.
    rig.mixer.renderCensor (block);
    EXPECT_EQ (block.getSample (1, 12), MixerPads::beepTable()[12]);

    beep.active = false;
    EXPECT_FALSE (rig.mixer.censorActive.get());
    EXPECT_FALSE (rig.mixer.getBeepPlayer().isPlaying());
}

TEST (MixerPads, UnreadableCensorFilePlaysNothingButStillCensors)
{
    Rig rig;
    const auto junk = rig.folder.file ("junk.wav");
    junk.replaceWithText ("RIFF not really");
    auto& pad = rig.actionPad (0, Action::censor);
    pad.censorCustom = true;
    pad.censorPath = junk.getFullPathName();
    pad.active = true;

    // Censoring is a state of its own: the flag goes up even when there is no sound to put in
    // place of the voice.
    EXPECT_TRUE (rig.mixer.censorActive.get());
    EXPECT_FALSE (rig.mixer.getCensorFilePlayer().isPlaying());
    juce::AudioBuffer<float> block (2, 480);
    // The block was not cleared, so the silence has to be written by renderCensor itself.
    rig.mixer.renderCensor (block);
    EXPECT_EQ (block.getMagnitude (0, 480), 0.0f);
}

// 3 s at 48 kHz: N = 144000. The curve is checked against a single-precision oracle written in Python.
TEST (MixerPads, ThreeSecondFadeFollowsTheOracleBothWays)
{
    Rig rig;
    auto& pad = rig.actionPad (0, Action::fadeInOut);
    // Choosing the fade action cleared this setting, so it has to be switched on afterwards for
    // the mixer's flag to follow it.
    pad.fadeExcludeHost = true;

    std::vector<bool> seen;
    sigslot::scoped_connection log = rig.mixer.fadeActive.changed.connect ([&] (bool on)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        seen.push_back (on);
    });

    // The release comes one block after the 144000-sample fade has ended, and it is a multiple of
    // 480, so the callback meets it exactly. The total leaves the same 144480 samples for the way
    // back.
    constexpr int n = 144000, release = 144480, count = 2 * 144480;
    pad.active = true;
    EXPECT_TRUE (rig.mixer.fadeExcludesHost.get());

    const auto gains = rig.fadeGains (count, [&] (int done)
    {
        // The callback for 480 runs after the first block was rendered, so the change is already
        // on its way and needs the message loop to arrive.
        if (done == 480)
        {
            runMessageLoopUntil ([&] { return ! seen.empty(); }, 2000);
            EXPECT_EQ (seen, std::vector<bool> ({ true })) << "true after the first block";
        }

        if (done == release)
            pad.active = false;
    });

    TemporaryFolder folder;
    const auto oracle = folder.file ("oracle.f32");
    ASSERT_EQ (runTool ({ "/usr/bin/python3", MIXORA_SESSION_TEST_DIR "/fade_oracle.py", juce::String (n), juce::String (count),
                          juce::String (release), oracle.getFullPathName() }).exitCode, 0);
    juce::MemoryBlock expected;
    ASSERT_TRUE (oracle.loadFileAsData (expected));
    ASSERT_EQ (expected.getSize(), (size_t) count * sizeof (float));
    const auto* want = static_cast<const float*> (expected.getData());

    int mismatches = 0;
    for (int i = 0; i < count; ++i)
    {
        // Because of the short circuit the counter moves only on a real mismatch, and reporting
        // stops after five so that a wrong curve does not flood the log.
        if (std::abs (gains[(size_t) i] - want[i]) > 1.0e-7f && mismatches++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << gains[(size_t) i] << " against " << want[i];
    }

    // The analytic curve.
    for (int t : { 1000, 36000, 72000, 108000 })
        EXPECT_NEAR (gains[(size_t) t], std::pow (std::pow (2.0, 1.0 - (double) (t + 1) / n) - 1.0, 2.0), 1.0e-6) << t;   // sample t ends step t + 1

    const int silent = firstAt (gains, 0.0f);
    ASSERT_GT (silent, 0);
    // The last of the 144000 steps ends at index 143999; one sample of rounding is allowed either
    // way.
    EXPECT_NEAR (silent, n - 1, 1);
    EXPECT_TRUE (allAt (std::vector<float> (gains.begin() + silent, gains.begin() + release), 0.0f));
    const int full = firstAt (gains, 1.0f, (size_t) release);
    EXPECT_NEAR (full - release, n - 1, 1);
    EXPECT_TRUE (allAt (gains, 1.0f, (size_t) full));

    runMessageLoopUntil ([&] { return seen.size() >= 2; }, 2000);
    // The extra wait gives a surplus notification time to turn up, so the comparison below also
    // catches repeats.
    runMessageLoopFor (30);
    EXPECT_EQ (seen, std::vector<bool> ({ true, false }));
    EXPECT_FALSE (rig.mixer.fadeActive.get());
}

TEST (MixerPads, ZeroSecondFadeDropsAndReturnsInOneSample)
{
    Rig rig;
    auto& pad = rig.actionPad (0, Action::fadeInOut);
    pad.fadeInSeconds = 0.0f;
    pad.fadeOutSeconds = 0.0f;
    pad.active = true;

    // Even the first sample after the press is zero, so no step of the old level remains.
    EXPECT_TRUE (allAt (rig.fadeGains (480), 0.0f));

    pad.active = false;
    EXPECT_TRUE (allAt (rig.fadeGains (480), 1.0f));
}

TEST (MixerPads, FadeTimesFromAFileAreBoundedAndWaitForTheRate)
{
    // A rate of zero stands for an engine that has not started; the test sets the real rate later
    // through the same parameters object.
    Rig rig (0.0);
    auto& pad = rig.actionPad (0, Action::fadeInOut);
    pad.fadeOutSeconds = std::numeric_limits<float>::quiet_NaN();
    pad.fadeInSeconds = 1.0e30f;
    pad.active = true;

    // No rate yet: nothing moves.
    EXPECT_TRUE (allAt (rig.fadeGains (480), 1.0f));

    // A NaN fade-out counts as 0 s.
    rig.params.sampleRate = 48000.0;
    EXPECT_TRUE (allAt (rig.fadeGains (480), 0.0f));

    // The longest fade-in barely moves.
    pad.active = false;
    const auto gains = rig.fadeGains (480);
    // The gain must leave zero within one block yet stay below a millionth. The time therefore has
    // to be cut to a length that is very long but whose steps still register.
    EXPECT_GT (gains.back(), 0.0f);
    EXPECT_LT (gains.back(), 1.0e-6f);
}

TEST (MixerPads, SecondFadePadTakesOverFromThePresentLevel)
{
    Rig rig;
    auto& first = rig.actionPad (0, Action::fadeInOut);
    auto& second = rig.actionPad (1, Action::fadeInOut);
    second.fadeOutSeconds = 0.01f;   // 480 samples
    second.fadeInSeconds = 0.02f;

    first.active = true;
    rig.fadeGains (4800);
    // After 4800 of 144000 steps the level is 2 to the power 0.967, about 1.954, which falls
    // between the two limits.
    const double levelBefore = rig.mixer.getFadeLevel();
    EXPECT_LT (levelBefore, 2.0);
    EXPECT_GT (levelBefore, 1.9);

    second.active = true;
    auto gains = rig.fadeGains (960);
    EXPECT_EQ (gains.back(), 0.0f);
    // A full fade from 2 to 1 takes the second pad 480 steps. From 1.954 it needs about 464, so
    // silence must arrive a little early.
    EXPECT_GT (firstAt (gains, 0.0f), 300);   // from the present level: fewer than 480 steps
    EXPECT_LT (firstAt (gains, 0.0f), 478);

    // Releasing the newer pad keeps the fade out with the older pad's times.
    second.active = false;
    gains = rig.fadeGains (480);
    EXPECT_EQ (gains.back(), 0.0f);

    // The second pad's fade-in would be done after 960 samples. A gain still below 1 after 48000
    // shows that the time comes from the pad released last.
    first.active = false;
    gains = rig.fadeGains (48000);
    EXPECT_GT (gains.back(), 0.0f);
    EXPECT_LT (gains.back(), 1.0f);   // 3 s back in: not there after one second
}
