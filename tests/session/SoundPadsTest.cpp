/*
 * Drives pads through their observable values and checks what the players behind them do: whether
 * they run, where they stand and what they add to the bus. Each test builds a Rig, points pads at
 * files, presses them and renders the blocks itself, in place of an audio device. Pad changes are
 * expected to reach the player at once, so many checks follow a tap directly; what depends on
 * decoded audio waits for a position through playUntil. Positions are in samples at 48 kHz, so the
 * recurring 4800 is 0.1 s.
 */
#include "AudioTestFiles.h"

#include <session/SoundPads.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{
using Mode = SmartPad::ModeType;
using Press = SmartPad::PressModeType;

AudioEngineParams engineAt (double rate, juce::uint64 block)
{
    AudioEngineParams p;
    p.sampleRate = rate;
    p.blockSize = block;
    return p;
}

/** Sound pads at 48 kHz with blocks of 480, enabled, over WAV files that sox makes: a sine of given
    seconds per name. play renders in real time, one block per 10 ms, with the message loop running. */
struct Rig
{
    Rig() : params (engineAt (48000.0, 480))
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        sounds.enabled = true;
    }

    juce::String sine (const juce::String& name, double seconds, int hz = 440)
    {
        const auto file = folder.file (name);
        // The null input -n makes sox synthesise the tone. At the engine's own rate the length in
        // samples is seconds times 48000, so 3.0 s gives 144000.
        const auto made = runTool ({ "sox", "-n", "-r", "48000", "-b", "16", "-c", "2", file.getFullPathName(),
                                     "synth", juce::String (seconds), "sine", juce::String (hz), "vol", "0.5" });
        // A fatal ASSERT cannot be used in a function that returns a value, so a sox failure is
        // recorded here and the test goes on.
        EXPECT_EQ (made.exitCode, 0) << made.output;
        return file.getFullPathName();
    }

    SmartPad& soundPad (int index, const juce::String& path, Press press)
    {
        auto& pad = pads.getPad (index);
        pad.mode = Mode::sound;
        pad.pressMode = press;
        pad.soundPath = path;
        return pad;
    }

    /** A press and a release. */
    static void tap (SmartPad& pad)
    {
        pad.pressed = true;
        pad.pressed = false;
    }

    void play (int ms) { playUntil ([] { return false; }, ms); }

    /** Renders in real time until condition holds or timeoutMs passes; whether it held. On a loaded
        machine the read-ahead may lag: tests wait for positions, not for times. */
    bool playUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
    {
        juce::AudioBuffer<float> block (2, 480);
        const auto start = juce::Time::getMillisecondCounter();

        for (int b = 0; ! condition(); ++b)
        {
            if ((int) (juce::Time::getMillisecondCounter() - start) >= timeoutMs)
                return false;

            // Block b is due b * 10 ms after the start, not 10 ms after the last one, so a late
            // block does not push back those after it: block 5 is due at 50 ms even if block 4
            // came at 48.
            runMessageLoopUntil ([&] { return (int) (juce::Time::getMillisecondCounter() - start) >= b * 10; }, 1000);
            sounds.renderNextBlock (block);
        }

        return true;
    }

    juce::uint64 position (int pad) { return sounds.getPlayer (pad).getPosition(); }

    // Members are built in this order and destroyed in reverse: sounds takes pads, formats and
    // params, so it comes last, and it is gone before the folder that holds its files.
    AudioEngineParams params;
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    SmartPads pads;
    SoundPads sounds { pads, formats, params };
};
} // namespace

TEST (SoundPads, PlayersFollowTheirPads)
{
    struct Case
    {
        const char* label;
        std::function<void (Rig&)> run;
    };

    const std::vector<Case> cases {
        { "toggle without replay continues after a pause", [] (Rig& rig)
          {
              auto& pad = rig.soundPad (0, rig.sine ("a.wav", 3.0), Press::toggle);
              pad.replay = false;
              Rig::tap (pad);
              ASSERT_TRUE (rig.playUntil ([&] { return rig.position (0) > 4800; }));
              Rig::tap (pad);
              EXPECT_FALSE (pad.active.get());
              EXPECT_FALSE (rig.sounds.getPlayer (0).isPlaying());
              // The 100 ms rendered next would show up a paused player that still advanced. No
              // block is rendered between the third tap and the position check, so the equality is
              // exact.
              const auto paused = rig.position (0);
              rig.play (100);
              Rig::tap (pad);
              EXPECT_TRUE (rig.sounds.getPlayer (0).isPlaying());
              EXPECT_EQ (rig.position (0), paused);
              EXPECT_TRUE (rig.playUntil ([&] { return rig.position (0) > paused; }));
          } },
        { "toggle with replay starts again at the region start", [] (Rig& rig)
          {
              auto& pad = rig.soundPad (0, rig.sine ("a.wav", 3.0), Press::toggle);
              pad.envStart = 0.25f;
              Rig::tap (pad);
              // A quarter of 3 s at 48 kHz: 0.25 * 144000 = 36000.
              EXPECT_EQ (rig.position (0), 36000u);
              ASSERT_TRUE (rig.playUntil ([&] { return rig.position (0) > 40800; }));
              Rig::tap (pad);
              // Stopping rewinds to the file's start, not to the region's; the next press seeks to
              // the region again.
              EXPECT_EQ (rig.position (0), 0u);
              Rig::tap (pad);
              EXPECT_EQ (rig.position (0), 36000u);
              EXPECT_TRUE (rig.playUntil ([&] { return rig.position (0) > 36000u; }));
              EXPECT_TRUE (pad.active.get());
          } },
        { "one shot with loop does not loop and restarts at each release", [] (Rig& rig)
          {
              auto& pad = rig.soundPad (0, rig.sine ("short.wav", 0.3), Press::oneShot);
              pad.loop = true;
              // The press mode overrides the pad's loop flag, so the 14400 samples of this file
              // end once.
              EXPECT_FALSE (rig.sounds.getPlayer (0).looping.get());
              Rig::tap (pad);
              ASSERT_TRUE (rig.playUntil ([&] { return rig.position (0) > 4800; }));
              const auto midway = rig.position (0);
              Rig::tap (pad);
              EXPECT_LT (rig.position (0), midway);
              EXPECT_TRUE (rig.playUntil ([&] { return ! pad.active.get(); }));   // the end, once
              EXPECT_FALSE (rig.sounds.getPlayer (0).isPlaying());
          } },
        { "hold with loop repeats while held and stops on release", [] (Rig& rig)
          {
              auto& pad = rig.soundPad (0, rig.sine ("short.wav", 0.3), Press::hold);
              pad.loop = true;
              EXPECT_TRUE (pad.replay.get());   // hold restarts
              pad.pressed = true;
              juce::uint64 furthest = 0;
              EXPECT_TRUE (rig.playUntil ([&]
              {
                  const auto p = rig.position (0);
                  // A fall of more than 4800 samples counts as a wrap: from 14400 back to 480, 480
                  // + 4800 < 14400. Adding to p instead of subtracting from furthest keeps the
                  // unsigned values from underflowing while p is ahead.
                  const bool wrapped = p + 4800 < furthest;
                  furthest = std::max (furthest, p);
                  return wrapped;
              }));
              // Past 12000 of 14400 samples, the jump back came near the file's end and not from
              // an early restart.
              EXPECT_GT (furthest, 12000u);
              rig.play (100);
              EXPECT_TRUE (pad.active.get());
              EXPECT_TRUE (rig.sounds.getPlayer (0).isPlaying());
              pad.pressed = false;
              EXPECT_FALSE (rig.sounds.getPlayer (0).isPlaying());
              EXPECT_EQ (rig.position (0), 0u);
          } },
        { "the region end stops a pad of the selected bank; another bank's pad plays on", [] (Rig& rig)
          {
              const auto file = rig.sine ("two.wav", 2.0);
              auto& shown = rig.soundPad (1, file, Press::toggle);
              auto& hidden = rig.soundPad (9, file, Press::toggle);   // bank 1 of 8-pad banks
              shown.envStop = 0.5f;
              hidden.envStop = 0.5f;
              Rig::tap (shown);
              Rig::tap (hidden);
              EXPECT_TRUE (rig.playUntil ([&] { return ! shown.active.get(); }));
              EXPECT_FALSE (rig.sounds.getPlayer (1).isPlaying());
              EXPECT_TRUE (hidden.active.get());
              EXPECT_GT (rig.position (9), 45000u);   // the shown pad stopped near the middle
              // Both regions end at half of 96000 samples, 48000. At 60000 the hidden pad is well
              // beyond its own region end, so it was not stopped there.
              EXPECT_TRUE (rig.playUntil ([&] { return rig.position (9) > 60000u; }));
              EXPECT_TRUE (hidden.active.get());
              EXPECT_EQ (hidden.progress.get(), 0.0f);   // not refreshed off the selected bank
          } },
        { "a bank change refreshes the new bank's progress at once", [] (Rig& rig)
          {
              auto& hidden = rig.soundPad (9, rig.sine ("two.wav", 2.0), Press::toggle);
              Rig::tap (hidden);
              ASSERT_TRUE (rig.playUntil ([&] { return rig.sounds.getPlayer (9).progress.get() > 0.1f; }));
              EXPECT_EQ (hidden.progress.get(), 0.0f);
              rig.pads.selectedBank = 1;
              EXPECT_GT (hidden.progress.get(), 0.1f);
              EXPECT_EQ (hidden.progress.get(), rig.sounds.getPlayer (9).progress.get());
          } },
        { "disabling stops every player", [] (Rig& rig)
          {
              const auto file = rig.sine ("two.wav", 2.0);
              Rig::tap (rig.soundPad (0, file, Press::toggle));
              // Pad 20 lies in bank 2, so disabling has to reach players beyond the selected bank.
              Rig::tap (rig.soundPad (20, file, Press::toggle));
              rig.play (100);
              rig.sounds.enabled = false;
              EXPECT_FALSE (rig.sounds.getPlayer (0).isPlaying());
              EXPECT_FALSE (rig.sounds.getPlayer (20).isPlaying());
              // One of these two taps engages a toggle pad whichever state disabling left it in,
              // and the player must still be stopped after both.
              Rig::tap (rig.pads.getPad (0));
              Rig::tap (rig.pads.getPad (0));
              EXPECT_FALSE (rig.sounds.getPlayer (0).isPlaying());
          } },
        { "an empty sound path ignores engagement", [] (Rig& rig)
          {
              auto& pad = rig.soundPad (0, {}, Press::hold);
              pad.pressed = true;
              EXPECT_FALSE (pad.active.get());
              pad.active = true;   // even when engaged directly
              EXPECT_FALSE (rig.sounds.getPlayer (0).isPlaying());
          } },
        { "a missing or unreadable file stays silent and disengaged; the others play", [] (Rig& rig)
          {
              const auto junk = rig.folder.file ("junk.wav");
              // This file exists and begins with the RIFF tag but has no WAVE header or samples,
              // so it covers the unreadable case, and gone.wav the missing one.
              junk.replaceWithText ("RIFF, but nothing else");
              auto& broken = rig.soundPad (0, junk.getFullPathName(), Press::toggle);
              auto& missing = rig.soundPad (1, rig.folder.file ("gone.wav").getFullPathName(), Press::hold);
              auto& fine = rig.soundPad (2, rig.sine ("a.wav", 1.0), Press::toggle);
              Rig::tap (broken);
              // Still held when it is checked, because a hold pad would be inactive after a
              // release anyway.
              missing.pressed = true;
              Rig::tap (fine);
              EXPECT_FALSE (broken.active.get());
              EXPECT_FALSE (missing.active.get());
              EXPECT_TRUE (fine.active.get());
              EXPECT_TRUE (rig.playUntil ([&] { return rig.position (2) > 0; }));
          } },
        { "leaving the sound kind stops the player", [] (Rig& rig)
          {
              auto& pad = rig.soundPad (0, rig.sine ("a.wav", 1.0), Press::toggle);
              Rig::tap (pad);
              pad.mode = Mode::mixerAction;
              EXPECT_FALSE (rig.sounds.getPlayer (0).isPlaying());
              EXPECT_FALSE (pad.active.get());
          } },
    };

    // Each case has its own Rig, so pad indices and file names such as a.wav can repeat. A failed
    // ASSERT leaves just its lambda, and the cases after it still run.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Rig rig;
        c.run (rig);
    }
}

// What reaches the bus is the file at -12 dB, checked against the file as JUCE's reader decodes it.
TEST (SoundPads, BusCarriesEachPadAtMinusTwelveDecibels)
{
    Rig rig;
    const auto path = rig.sine ("a.wav", 1.0);
    auto& pad = rig.soundPad (0, path, Press::toggle);
    Rig::tap (pad);
    Rig::tap (rig.soundPad (1, path, Press::toggle));

    auto& player = rig.sounds.getPlayer (0);
    juce::AudioBuffer<float> block (2, 480);
    // Waiting until both players have 480 samples ready keeps them in step with the file: with a
    // gap in either, the third block would no longer hold samples 960 to 1439.
    for (int b = 0; b < 3; ++b)
    {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return AudioStream::hasReady (player.getStream().getNumReady(), 480)
                                                       && AudioStream::hasReady (rig.sounds.getPlayer (1).getStream().getNumReady(), 480); }));
        rig.sounds.renderNextBlock (block);
    }

    std::unique_ptr<juce::AudioFormatReader> reader (rig.formats.createReaderFor (juce::File (path)));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> file (2, 480);
    reader->read (&file, 0, 480, 960, true, true);   // the third block: past the start's fade

    // Two pads play the same samples in step, so the bus holds twice what one pad adds; hence the
    // factor 2.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 480; i += 7)
            ASSERT_NEAR (block.getSample (ch, i), 2.0f * Player::defaultGain * file.getSample (ch, i), 1.0e-6f) << i;
}

// NaN, which no comparison orders, must become 0 like the negative point, while 7 and infinity
// become 1. The pad must still play with the points so bounded.
TEST (SoundPads, RegionPointsFromOutsideAreBounded)
{
    Rig rig;
    auto& pad = rig.soundPad (0, rig.sine ("a.wav", 1.0), Press::toggle);
    pad.envStart = std::numeric_limits<float>::quiet_NaN();
    pad.envFadeIn = -3.0f;
    pad.envFadeOut = 7.0f;
    pad.envStop = std::numeric_limits<float>::infinity();

    auto& player = rig.sounds.getPlayer (0);
    EXPECT_EQ (player.fadeInStart, 0.0);
    EXPECT_EQ (player.fadeInEnd, 0.0);
    EXPECT_EQ (player.fadeOutStart, 1.0);
    EXPECT_EQ (player.fadeOutEnd, 1.0);
    Rig::tap (pad);
    EXPECT_TRUE (player.isPlaying());
}
