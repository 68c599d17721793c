/*
 * Drives the smart pad model through its properties and checks how a write to one property changes
 * the others. A test takes pads from `getPad`, sets mode, press mode, paths or effect switches,
 * and reads the results back or collects them through `changed` connections. Most reactions are
 * expected as soon as `set` returns; the remount request is delayed and needs the message loop.
 * The later tests copy a pad through `SmartPadData`, feed it stored numbers that are out of range,
 * and reset it.
 */
#include <session/MixoraSmartPads.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Mode = SmartPad::ModeType;
using Press = SmartPad::PressModeType;
using Trigger = SmartPad::TriggerModeType;

/** Every value `active` takes, in order, while a pad is pressed and released. */
std::vector<bool> activeTrail (SmartPad& pad, const std::vector<bool>& presses)
{
    // The trail holds what `changed` emitted, not one sample per press, so four presses can give
    // two entries or three.
    std::vector<bool> trail;
    // The lambda writes to `trail` by reference. The scoped connection is declared after it and so
    // disconnects first, and the pad keeps no listener to a dead vector.
    sigslot::scoped_connection c = pad.active.changed.connect ([&] (bool on) { trail.push_back (on); });

    for (const bool down : presses)
        pad.pressed.set (down);

    return trail;
}
} // namespace

TEST (SmartPads, PressesDriveActiveByKindAndMode)
{
    // One row: the pad's setup, the values written to `pressed`, and the values `active` must emit
    // in answer.
    struct Case
    {
        const char* label;
        Mode mode;
        Press press;
        Trigger trigger;
        const char* sound;
        std::vector<bool> presses;
        std::vector<bool> expectedTrail;
    };

    // Sound rows get a trigger mode that would give another trail if it were used, which shows
    // that the press mode decides for them. Four writes to the toggle row give { true, false },
    // where a momentary pad would follow each press. The voice effect row does the reverse: its
    // press mode is hold, yet it latches, on with the first press and release and off with the
    // second.
    const std::vector<Case> cases {
        { "sound toggle starts on release, stops on the next", Mode::sound, Press::toggle, Trigger::momentary, "/s/a.wav",
          { true, false, true, false }, { true, false } },
        { "sound hold plays while held", Mode::sound, Press::hold, Trigger::latching, "/s/a.wav", { true, false }, { true, false } },
        { "sound one shot restarts at every release", Mode::sound, Press::oneShot, Trigger::momentary, "/s/a.wav",
          { true, false, true, false }, { true, false, true } },
        { "sound without a file ignores presses", Mode::sound, Press::hold, Trigger::momentary, "", { true, false }, {} },
        { "mixer action momentary", Mode::mixerAction, Press::toggle, Trigger::momentary, "", { true, false }, { true, false } },
        { "voice effect latching", Mode::voiceEffect, Press::hold, Trigger::latching, "",
          { true, false, true, false }, { true, false } },
        { "empty pad momentary", Mode::none, Press::toggle, Trigger::momentary, "", { true, false }, { true, false } },
        { "unknown trigger mode does nothing", Mode::midi, Press::toggle, static_cast<Trigger> (5), "", { true, false }, {} },
    };

    // Each row gets a new model, so no row starts with a pad left active by the one before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        SmartPads pads;
        auto& pad = pads.getPad (3);
        // Mode and press mode writes can end `active` themselves. They come before `activeTrail`
        // connects, so the trail holds only what the presses cause.
        pad.mode.set (c.mode);
        pad.soundPath.set (c.sound);
        pad.pressMode.set (c.press);
        pad.triggerMode.set (c.trigger);

        EXPECT_EQ (activeTrail (pad, c.presses), c.expectedTrail);
    }
}

TEST (SmartPads, OneVoiceChangerAtATime)
{
    SmartPads pads;
    auto& pad = pads.getPad (0);
    // All three listeners append to one list, so it shows the order between the effects as well as
    // their final state.
    std::vector<std::string> order;
    pad.pitchShift.enabled.changed.connect ([&] (bool on) { order.push_back (on ? "pitch on" : "pitch off"); });
    pad.robot.enabled.changed.connect ([&] (bool on) { order.push_back (on ? "robot on" : "robot off"); });
    pad.voiceDisguise.enabled.changed.connect ([&] (bool on) { order.push_back (on ? "disguise on" : "disguise off"); });

    pad.pitchShift.enabled.set (true);
    pad.robot.enabled.set (true);
    pad.voiceDisguise.enabled.set (true);
    // Reverb has no listener here. If it took part in the exclusion, "disguise off" would show up
    // at the end of the list.
    pad.reverb.enabled.set (true);   // not one of the three

    // The effect being replaced reports off before the new one reports on, so a listener never
    // sees two of them on.
    EXPECT_EQ (order, (std::vector<std::string> { "pitch on", "pitch off", "robot on", "robot off", "disguise on" }));
    EXPECT_TRUE (pad.reverb.enabled.get());
}

TEST (SmartPads, PressModeChangeEndsActiveAndSetsReplayForHoldAndOneShot)
{
    SmartPads pads;
    auto& pad = pads.getPad (1);
    pad.mode.set (Mode::sound);
    // Replay starts out false, so the true expected below can only come from the press mode
    // change.
    pad.replay.set (false);
    pad.active.set (true);

    pad.pressMode.set (Press::oneShot);
    EXPECT_FALSE (pad.active.get());
    EXPECT_TRUE (pad.replay.get());

    // Cleared again to show that a change to toggle does not switch replay on.
    pad.replay.set (false);
    pad.pressMode.set (Press::toggle);
    EXPECT_FALSE (pad.replay.get());

    auto& effectPad = pads.getPad (2);
    effectPad.mode.set (Mode::voiceEffect);
    effectPad.replay.set (false);
    effectPad.pressMode.set (Press::hold);
    EXPECT_FALSE (effectPad.replay.get());   // only sound pads replay
}

TEST (SmartPads, ModeChangeEndsActiveAndProgressButNotPressed)
{
    SmartPads pads;
    auto& pad = pads.getPad (5);
    pad.pressed.set (true);   // an empty pad is momentary: active follows
    pad.progress.set (0.4f);
    // Without an active pad here the check after the mode change would pass for nothing, so the
    // test stops if this fails.
    ASSERT_TRUE (pad.active.get());

    pad.mode.set (Mode::mixerAction);

    EXPECT_FALSE (pad.active.get());
    EXPECT_EQ (pad.progress.get(), 0.0f);
    EXPECT_TRUE (pad.pressed.get());
}

TEST (SmartPads, LeavingTheEmptyStatePutsTheFirstEffectInputOnInputZero)
{
    SmartPads pads;
    auto& fromEmpty = pads.getPad (0);
    fromEmpty.mode.set (Mode::voiceEffect);
    EXPECT_EQ (fromEmpty.fxInput1.get(), 0);

    // This pad has already left the empty state when its input is put back to -1. Going from sound
    // to voice effect must then leave the -1 alone.
    auto& fromSound = pads.getPad (1);
    fromSound.mode.set (Mode::sound);
    fromSound.fxInput1.set (-1);
    fromSound.mode.set (Mode::voiceEffect);
    EXPECT_EQ (fromSound.fxInput1.get(), -1);
}

TEST (SmartPads, NamesFollowKindFileAndCount)
{
    SmartPads pads;
    // The number counts pads of the same kind and is not the pad index: pad 9 is the second MIDI
    // pad and becomes "Midi 2", with control 2.
    pads.getPad (4).mode.set (Mode::midi);
    pads.getPad (9).mode.set (Mode::midi);
    EXPECT_EQ (pads.getPad (4).name.get(), "Midi 1");
    EXPECT_EQ (pads.getPad (4).midiControl.get(), 1);
    EXPECT_EQ (pads.getPad (9).name.get(), "Midi 2");
    EXPECT_EQ (pads.getPad (9).midiControl.get(), 2);

    auto& sound = pads.getPad (0);
    sound.mode.set (Mode::sound);
    EXPECT_EQ (sound.name.get(), "SOUNDPAD_SOUND 1");   // no translation table in the test

    struct Case { const char* path; const char* name; };
    // Only the last extension is dropped, so "take.2.mp3" gives "take.2". A leading dot does not
    // start an extension, and neither does a dot in a folder name.
    for (const auto& c : { Case { "/music/Kick Drum.wav", "Kick Drum" }, Case { "/music/take.2.mp3", "take.2" },
                           Case { "/music/.hidden", ".hidden" }, Case { "/music.d/noext", "noext" } })
    {
        SCOPED_TRACE (c.path);
        sound.soundPath.set (c.path);
        EXPECT_EQ (sound.name.get(), c.name);
    }

    pads.getPad (7).mode.set (Mode::phoneBookDial);
    EXPECT_EQ (pads.getPad (7).name.get(), "Zorvi Phonebook Dial 1");
    // For mode number 9 the expected name is empty, so the dial name from the previous mode must
    // not linger.
    pads.getPad (7).mode.set (static_cast<Mode> (9));
    EXPECT_EQ (pads.getPad (7).name.get(), "");
}

TEST (SmartPads, IndicesOutsideTheRangeGiveTheSharedDefaultPad)
{
    SmartPads pads;
    // Addresses are compared because the rule is about identity: callers with different bad
    // indices get the same object, and a write through one would be seen by the others.
    auto& fallback = pads.getPad (-1);
    EXPECT_EQ (&pads.getPad (64), &fallback);
    EXPECT_EQ (fallback.getIndex(), -1);
    EXPECT_NE (&pads.getPad (8), &fallback);

    // Index 8 had a pad of its own above. With this range it falls back to the default pad, while
    // 7 is still inside.
    pads.range.set ({ 8, 4, 0, 1 });
    EXPECT_EQ (&pads.getPad (8), &fallback);
    EXPECT_EQ (pads.getPad (7).getIndex(), 7);
}

TEST (MixoraSmartPads, PadsStartWithThePaletteInTurn)
{
    MixoraSmartPads pads;
    EXPECT_EQ (pads.getPad (0).colour.get(), juce::Colour (0xFFFF0000));
    // The palette has 12 entries, so pad 12 wraps round to entry 0 and pad 11 takes the last one.
    EXPECT_EQ (pads.getPad (12).colour.get(), juce::Colour (0xFFFF0000));
    EXPECT_EQ (pads.getPad (11).colour.get(), juce::Colour (0xFFFF00B8));
    ASSERT_EQ (pads.palette.get().size(), 12u);
    EXPECT_EQ (pads.palette.get()[8], juce::Colour (0xFF0066FF));
    EXPECT_FALSE (pads.sessionUid.get().isValid());

    pads.sessionUid.set ({ 7, 1 });
    EXPECT_EQ (pads.palette.get().size(), 12u);
}

TEST (SmartPads, EachDiscardAsksTwiceForARemount)
{
    SmartPads pads;
    int writesOfTrue = 0;

    // The console clears the flag after every request, so each delayed write is seen.
    pads.remountPadStorage.changed.connect ([&] (bool on) {
        // Clearing the flag inside the handler calls the handler again with false. The check keeps
        // that nested call from being counted.
        if (on)
        {
            ++writesOfTrue;
            pads.remountPadStorage.set (false);
        }
    });

    pads.getPad (0).filesDiscarded();
    pads.getPad (1).filesDiscarded();

    // Nothing may be written in the first 300 ms. After that, two discards with two requests each
    // make four.
    testsupport::runMessageLoopFor (300);
    EXPECT_EQ (writesOfTrue, 0);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return writesOfTrue == 4; }, 3000));
}

TEST (SmartPads, PadDataRoundTripKeepsTheSavedFields)
{
    SmartPads pads;
    auto& source = pads.getPad (2);
    source.mode.set (Mode::mixerAction);
    source.mixerAction.set (SmartPad::MixerActionType::fadeInOut);
    source.triggerMode.set (Trigger::latching);
    source.colour.set (juce::Colour (0xFF123456));
    source.censorCustom.set (true);
    // The letter e is written as \x65 because a hex escape takes every hex digit that follows; a
    // plain e after \xa9 would become part of that escape.
    source.censorPath.set (juce::String::fromUTF8 ("/s/3/Censor/b\xc3\xa9\x65p.wav"));
    source.fadeInSeconds.set (1.5f);
    source.fadeOutSeconds.set (2.25f);
    source.fadeExcludeHost.set (true);
    source.fxInput3.set (2);
    source.loop.set (true);
    source.echo.enabled.set (true);
    source.echo.delay.set (0.3f);
    // Two thirds has no exact float value, so the equality below fails if saving rounds it.
    source.robot.mix.set (2.0f / 3.0f);
    // Set after the mode, since a mode change computes a name of its own.
    source.name.set ("Fade host");
    source.midiChannel.set (9);   // not saved

    SmartPadData data;
    // `toData` must leave both version fields as the caller set them, hence values written before
    // the call.
    data.version = 4;
    data.reverb.version = 0;
    source.toData (data);
    EXPECT_EQ (data.version, 4);
    EXPECT_EQ (data.reverb.version, 0);
    EXPECT_EQ (data.colour, 0xFF123456u);
    // These are the numbers that get stored for the enums. Reordering either enum would change
    // them and fail here.
    EXPECT_EQ (data.mode, 3);
    EXPECT_EQ (data.mixerAction, 3);
    EXPECT_EQ (data.censorPath, "/s/3/Censor/b\xc3\xa9\x65p.wav");

    auto& target = pads.getPad (40);
    target.fromData (data);

    SmartPadData again;
    target.toData (again);
    again.version = data.version;
    again.reverb.version = data.reverb.version;
    EXPECT_EQ (again.name, "Fade host");   // the saved name wins over the computed one
    EXPECT_EQ (again.colour, data.colour);
    EXPECT_EQ (again.censorPath, data.censorPath);
    EXPECT_EQ (again.mixerAction, data.mixerAction);
    EXPECT_EQ (again.triggerMode, 1);
    EXPECT_EQ (again.fadeOutSeconds, 2.25f);
    EXPECT_TRUE (again.fadeExcludeHost && again.loop && again.echo.on && again.censorCustom);
    EXPECT_EQ (again.fxInput3, 2);
    EXPECT_EQ (again.echo.delay, 0.3f);
    EXPECT_EQ (again.robot.mix, 2.0f / 3.0f);
    // The source had channel 9, so a 1 here shows that the channel did not travel with the data.
    EXPECT_EQ (target.midiChannel.get(), 1);
}

TEST (SmartPads, FromDataClampsThePressModeOnly)
{
    // Press mode 7 is pulled down to one shot and -3 up to toggle, while mode 9 must come through
    // as 9.
    struct Case { int storedPress; int storedMode; Press press; int mode; };

    for (const auto& c : { Case { 7, 1, Press::oneShot, 1 }, Case { -3, 1, Press::toggle, 1 }, Case { 1, 9, Press::hold, 9 } })
    {
        SCOPED_TRACE (c.storedPress);
        SmartPads pads;
        auto& pad = pads.getPad (0);
        // Loading has to turn this back on, which would not show if it were already true.
        pad.isSupported.set (false);

        SmartPadData data;
        data.pressMode = c.storedPress;
        data.mode = c.storedMode;
        pad.fromData (data);

        EXPECT_EQ (pad.pressMode.get(), c.press);
        EXPECT_EQ (static_cast<int> (pad.mode.get()), c.mode);
        EXPECT_TRUE (pad.isSupported.get());
    }
}

TEST (SmartPads, ResetRestoresTheConfigurationAndKeepsWhatIsNotConfiguration)
{
    SmartPads pads;
    auto& pad = pads.getPad (6);
    pad.mode.set (Mode::voiceEffect);
    pad.fxInput2.set (3);
    pad.fxInputMask.set (5);
    pad.reverb.mix.set (0.9f);
    pad.colour.set (juce::Colour (0xFF00D1FF));
    pad.envFadeOut.set (0.8f);
    pad.phoneBookEntry.set (4);
    pad.midiOnValue.set (99);
    pad.isInternal.set (true);
    pad.isSupported.set (false);
    pad.pressed.set (true);

    // Connected after the setup, so the counter sees only what `reset` emits: nothing when it is
    // passed true, one signal when passed false.
    int discarded = 0;
    pad.filesDiscarded.connect ([&] { ++discarded; });
    pad.reset (true);

    EXPECT_EQ (pad.mode.get(), Mode::none);
    EXPECT_EQ (pad.name.get(), "");
    // Leaving the empty state had put this input on 0, so the reset must end at -1 and not at the
    // value a mode change gives.
    EXPECT_EQ (pad.fxInput1.get(), -1);
    EXPECT_EQ (pad.fxInput2.get(), -1);
    EXPECT_EQ (pad.fxInputMask.get(), 0);
    EXPECT_EQ (pad.reverb.mix.get(), 0.5f);
    EXPECT_FALSE (pad.pressed.get());
    EXPECT_FALSE (pad.active.get());
    EXPECT_TRUE (pad.isSupported.get());
    EXPECT_EQ (discarded, 0);

    // These belong to the pad rather than to its configuration, so the values set above must still
    // be there.
    EXPECT_EQ (pad.colour.get(), juce::Colour (0xFF00D1FF));
    EXPECT_EQ (pad.envFadeOut.get(), 0.8f);
    EXPECT_EQ (pad.phoneBookEntry.get(), 4);
    EXPECT_EQ (pad.midiOnValue.get(), 99);
    EXPECT_TRUE (pad.isInternal.get());

    pad.reset (false);
    EXPECT_EQ (discarded, 1);
}
