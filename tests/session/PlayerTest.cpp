/*
 * Tests the players by ear, so to speak: the files and buffers hold a rising ramp, so a rendered
 * sample tells which source position it came from. The fade envelope is checked alone with fixed
 * numbers, then through a file player that works out its fades from region fractions. The
 * remaining cases drive the transport, looping, mixing, seeking and changes of source. Stream
 * filling and some state changes need the message loop, so the rig's render helper and several
 * checks run it before they look.
 */
#include "AudioTestFiles.h"

#include <session/FilePlayer.h>
#include <session/MemoryPlayer.h>
#include <sync/ThreadStop.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Undoes the default ramp scale. The ramp starts at 1, so the sample at position 480 holds
// 0.000481 and gives 481: results are one above the position, and 0 is left to mean silence.
int sampleIndex (float value) { return juce::roundToInt (value * 1.0e6f); }

/** A WAV format, a running background thread, a folder of files and a player bound to 48 kHz. */
struct PlayerRig
{
    explicit PlayerRig (int mode = Player::direct, float gain = Player::defaultGain, juce::uint64 block = 480)
        : player (thread, formats, mode, gain)
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        thread.startThread();
        player.sampleRate = 48000.0;
        player.blockSize = block;
    }

    // Stops playback first and the thread second, while both objects still exist; the members are
    // destroyed after this body.
    ~PlayerRig()
    {
        player.stop();
        stopThreadAndWait (thread);
    }

    // The scale must keep the ramp below 1.0: the default allows just under a million samples.
    juce::File ramp (const juce::String& name, int length, double rate = 48000.0, float scale = 1.0e6f)
    {
        const auto file = folder.file (name);
        writeWav (file, rampBuffer (2, length, 1, scale), rate);
        return file;
    }

    /** Waits until the stream has a block ready, then renders one. */
    juce::AudioBuffer<float> render (int n = 480, float fill = 0.0f)
    {
        // The wait also ends at the end of the stream or after 2 s. Its result is not checked, so
        // a player with nothing to deliver is still rendered, which the idle and paused cases rely
        // on.
        testsupport::runMessageLoopUntil ([&] { return AudioStream::hasReady (player.getStream().getNumReady(), n)
                                                       || player.getStream().isEndReached(); }, 2000);
        juce::AudioBuffer<float> block (2, n);
        block.clear();
        // A non-zero fill tells a block the player left alone from one it filled with silence.
        if (fill != 0.0f)
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), fill, n);
        player.renderNextBlock (block);
        return block;
    }

    // Members are built in this order, so the formats and the thread exist before the player that
    // receives them, and the player is destroyed before they are.
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread { "Test background" };
    FilePlayer player;
};
} // namespace

TEST (PlayerFades, EnvelopeCases)
{
    struct Case
    {
        const char* name;
        juce::uint64 inStart, inEnd, outStart, outEnd;
        double inStep, outStep;
        bool enabled;
        juce::uint64 blockStart;
        int length;
        std::vector<std::pair<int, float>> gains;   // (sample, gain) pairs to check
    };

    // Fade ends are exclusive: with a fade-in over 0 to 480, position 120 has gain 120/480 = 0.25
    // and position 480 already has 1. For the fade-out from 1000 to 1480, a block at 1400 has gain
    // 1 - 479/480 at its sample 79 and exactly 0 from sample 80.
    const Case cases[] = {
        { "first block of a fade-in", 0, 480, 100000, 100480, 1.0 / 480, 1.0 / 480, true, 0, 240,
          { { 0, 0.0f }, { 120, 0.25f }, { 239, 0.5f - 0.5f / 240 } } },
        { "second block of the fade-in", 0, 480, 100000, 100480, 1.0 / 480, 1.0 / 480, true, 240, 240,
          { { 0, 0.5f }, { 239, 1.0f - 0.5f / 240 } } },
        { "third block untouched", 0, 480, 100000, 100480, 1.0 / 480, 1.0 / 480, true, 480, 240, { { 0, 1.0f }, { 239, 1.0f } } },
        { "into the fade-out", 0, 480, 1000, 1480, 1.0 / 480, 1.0 / 480, true, 960, 240,
          { { 0, 1.0f }, { 39, 1.0f }, { 40, 1.0f }, { 140, 1.0f - 100.0f / 480 }, { 239, 1.0f - 199.0f / 480 * (1.0f - 0.583333f) / (200.0f / 480) } } },
        { "wholly after the fade-out", 0, 480, 1000, 1480, 1.0 / 480, 1.0 / 480, true, 2000, 240, { { 0, 0.0f }, { 239, 0.0f } } },
        { "starting exactly at the fade-out end", 0, 480, 1000, 1480, 1.0 / 480, 1.0 / 480, true, 1480, 240, { { 0, 0.0f }, { 239, 0.0f } } },
        { "the fade-out end inside the block", 0, 480, 1000, 1480, 1.0 / 480, 1.0 / 480, true, 1400, 240,
          { { 0, 1.0f - 400.0f / 480 }, { 79, 1.0f - 479.0f / 480 }, { 80, 0.0f }, { 239, 0.0f } } },
        { "disabled", 0, 480, 1000, 1480, 1.0 / 480, 1.0 / 480, false, 1400, 240, { { 0, 1.0f }, { 239, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlayerFades fades;
        fades.fadeInStart = c.inStart;
        fades.fadeInEnd = c.inEnd;
        fades.fadeOutStart = c.outStart;
        fades.fadeOutEnd = c.outEnd;
        fades.fadeInStep = c.inStep;
        fades.fadeOutStep = c.outStep;
        fades.enabled = c.enabled;

        juce::AudioBuffer<float> block (2, c.length);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, c.length);

        // The last argument is the position after the block, not its start: the block at 960 with
        // 240 samples passes 1200.
        fades.apply (block, c.length, c.blockStart + (juce::uint64) c.length);

        // One sample changes the gain by 1/480, about 0.002, so the tolerance of 0.0001 catches an
        // envelope that is one sample off.
        for (const auto& [sample, gain] : c.gains)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (block.getSample (ch, sample), gain, 1.0e-4f) << "sample " << sample;
    }
}

TEST (FilePlayer, RegionGivesTenMillisecondFadesAtLeast)
{
    PlayerRig rig;
    const auto file = rig.ramp ("ten.wav", 480000);
    rig.player.fileName = file.getFullPathName();
    ASSERT_EQ (rig.player.getLengthInSamples(), 480000);
    EXPECT_FLOAT_EQ (rig.player.getLengthInSeconds(), 10.0f);

    struct Case { const char* name; double r0, r1, r2, r3; juce::uint64 inStart, inEnd, outStart, outEnd; };
    // The four values are fractions of the 480000 samples: 0.25 becomes 120000 and 0.75 becomes
    // 360000. A fade shorter than 10 ms is widened to 480 samples, the fade-in forwards from its
    // start and the fade-out backwards from its end, hence 479520.
    const Case cases[] = {
        { "defaults", 0, 0, 1, 1, 0, 480, 479520, 480000 },
        { "fade-in from a quarter", 0.25, 0, 1, 1, 120000, 120480, 479520, 480000 },
        { "long fades", 0, 0.1, 0.5, 0.75, 0, 48000, 240000, 360000 },
        { "zero fade-out fractions count as 1", 0, 0, 0, 0, 0, 480, 479520, 480000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.player.fadeInStart = c.r0;
        rig.player.fadeInEnd = c.r1;
        rig.player.fadeOutStart = c.r2;
        rig.player.fadeOutEnd = c.r3;
        rig.player.play();

        // The fractions take effect in play, so the fades are read after it.
        const auto& fades = rig.player.getFades();
        EXPECT_TRUE (fades.enabled.load());
        EXPECT_EQ (fades.fadeInStart.load(), c.inStart);
        EXPECT_EQ (fades.fadeInEnd.load(), c.inEnd);
        EXPECT_EQ (fades.fadeOutStart.load(), c.outStart);
        EXPECT_EQ (fades.fadeOutEnd.load(), c.outEnd);
        EXPECT_DOUBLE_EQ (fades.fadeInStep.load(), 1.0 / (double) (c.inEnd - c.inStart));
        EXPECT_DOUBLE_EQ (fades.fadeOutStep.load(), 1.0 / (double) (c.outEnd - c.outStart));
        rig.player.stop();
    }
}

TEST (FilePlayer, PlayPauseResumeStopAndReplay)
{
    PlayerRig rig;
    rig.player.fileName = rig.ramp ("take.wav", 48000).getFullPathName();

    // Not playing: the block is left as it was.
    auto idle = rig.render (480, 0.5f);
    EXPECT_EQ (idle.getSample (0, 0), 0.5f);

    rig.player.play();
    EXPECT_TRUE (rig.player.playing.get());
    auto first = rig.render();
    EXPECT_EQ (first.getSample (0, 0), 0.0f);                    // fade-in starts at 0
    // The last sample of the fade-in has gain 479/480; dividing by it brings back the ramp value
    // 480.
    EXPECT_EQ (sampleIndex (first.getSample (0, 479) / (479.0f / 480.0f)), 480);
    auto second = rig.render();
    EXPECT_EQ (sampleIndex (second.getSample (1, 0)), 481);
    EXPECT_EQ (rig.player.getPosition(), 960u);

    rig.player.pause();
    auto paused = rig.render (480, 0.25f);
    EXPECT_EQ (paused.getSample (0, 0), 0.25f);
    // The property can lag behind the transport, so the loop is run until it follows.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! rig.player.playing.get(); }));
    EXPECT_EQ (rig.player.getPosition(), 960u);

    rig.player.play();                                           // resumes
    // Resuming brings no new fade-in: the envelope depends on the position, and 960 lies past its
    // end at 480.
    EXPECT_EQ (sampleIndex (rig.render().getSample (0, 0)), 961);

    rig.player.play();                                           // play while playing restarts at 0
    EXPECT_EQ (rig.player.getPosition(), 0u);
    // The first block after a restart is scaled by the fade-in, so it is skipped and the second
    // one is compared with 481.
    rig.render();
    EXPECT_EQ (sampleIndex (rig.render().getSample (0, 0)), 481);

    rig.player.stop();
    EXPECT_EQ (rig.player.getPosition(), 0u);
    EXPECT_EQ (rig.player.progress.get(), 0.0f);
    rig.player.play();
    rig.render();
    EXPECT_EQ (sampleIndex (rig.render().getSample (0, 0)), 481);

    // To the end: the player stops itself.
    while (rig.player.getPosition() < 48000 && rig.player.isPlaying())
        rig.render();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! rig.player.playing.get(); }));
    EXPECT_EQ (rig.player.progress.get(), 0.0f);
}

TEST (FilePlayer, LoopingJumpsBackToTheRegionStart)
{
    PlayerRig rig;
    rig.player.fileName = rig.ramp ("loop.wav", 9600).getFullPathName();
    rig.player.looping = true;
    // Half of 9600 samples puts the region start at 4800.
    rig.player.fadeInStart = 0.5;
    rig.player.play();

    while (rig.player.getPosition() < 9600)
        rig.render();

    // The jump back happens on the message loop, after the render that reached the end.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return rig.player.getPosition() == 4800; }, 1000));
    EXPECT_TRUE (rig.player.isPlaying());

    // What was queued plays out, then the region start (its fade-in block, then 5280 on) is heard again.
    bool heardRegion = false;
    // The region's first block, 4801 to 5280 on the ramp, is altered by its fade-in. The search is
    // therefore for 5281, the first sample at full gain, within twelve blocks.
    for (int i = 0; i < 12 && ! heardRegion; ++i)
        heardRegion = sampleIndex (rig.render().getSample (0, 0)) == 5281;
    EXPECT_TRUE (heardRegion);
}

TEST (FilePlayer, MixedModeAddsTheFileAtItsGain)
{
    PlayerRig rig (Player::mixed);
    rig.player.fileName = rig.ramp ("pad.wav", 48000).getFullPathName();
    rig.player.play();
    rig.render();   // the fade-in

    const auto block = rig.render (480, 0.1f);
    // The second block starts at ramp value 481, so sample 0 should be 0.1 + 0.251189 * 0.000481,
    // about 0.100121.
    for (int s : { 0, 100, 479 })
        EXPECT_NEAR (block.getSample (1, s), 0.1f + 0.251189f * (float) (481 + s) / 1.0e6f, 1.0e-7f);

    // Direct mode ignores the gain.
    PlayerRig direct (Player::direct, 0.5f);
    direct.player.fileName = direct.ramp ("pad.wav", 48000).getFullPathName();
    direct.player.play();
    direct.render();
    // The 0.1 already in the block is gone as well: direct mode overwrites where mixed mode adds.
    EXPECT_EQ (sampleIndex (direct.render (480, 0.1f).getSample (0, 0)), 481);
}

TEST (FilePlayer, SkipsMeasureSecondsAtThePlayersRate)
{
    PlayerRig rig;
    // A minute at 44.1 kHz is 2646000 samples, which the default scale would push to about 2.6;
    // ten times the scale keeps the ramp near 0.26. The player reports the length at its own rate,
    // 2880000.
    rig.player.fileName = rig.ramp ("slow.wav", 44100 * 60, 44100.0, 1.0e7f).getFullPathName();
    ASSERT_EQ (rig.player.getLengthInSamples(), 48000 * 60);

    rig.player.setPosition (48000 * 10);
    // Forward moves 30 s and back 15 s, so 10 s becomes 40 s and then 25 s.
    rig.player.skipForward();
    EXPECT_EQ (rig.player.getPosition(), 48000u * 40);
    rig.player.skipBackward();
    EXPECT_EQ (rig.player.getPosition(), 48000u * 25);

    // Positions beyond the length are ignored; the length itself is taken.
    rig.player.setPosition (48000 * 60 + 1);
    EXPECT_EQ (rig.player.getPosition(), 48000u * 25);
    rig.player.setPosition (48000 * 60);
    EXPECT_EQ (rig.player.getPosition(), 48000u * 60);

    // A pending seek is heard at the next play: 25 s of a 44.1 kHz file.
    rig.player.setPosition (48000 * 25);
    rig.player.play();
    rig.render();
    const auto block = rig.render();
    // The first block of 480 samples lasts 10 ms, or 441 samples of the file, so the second should
    // start at 1102500 + 1 + 441. The tolerance of five file samples leaves room for the
    // resampling.
    EXPECT_NEAR (block.getSample (0, 0) * 1.0e7f, 44100.0f * 25 + 1 + 441, 5.0f);
}

TEST (FilePlayer, FileNameAlwaysReplacesTheListAndStops)
{
    PlayerRig rig;
    const auto name = rig.ramp ("a.wav", 48000).getFullPathName();
    int listChanges = 0;
    rig.player.files.changed.connect ([&] (const juce::StringArray&) { ++listChanges; });

    rig.player.files = juce::StringArray (name);
    EXPECT_EQ (listChanges, 1);
    rig.player.play();
    // Two blocks move the position to 960, so the later check for 0 proves a reset.
    rig.render();
    rig.render();

    rig.player.fileName = name;   // the list already holds it: replaced anyway, the player stops
    EXPECT_EQ (listChanges, 2);
    EXPECT_FALSE (rig.player.isPlaying());
    EXPECT_EQ (rig.player.getPosition(), 0u);

    rig.player.fileName = name;   // the same name again: nothing
    EXPECT_EQ (listChanges, 2);
}

TEST (MemoryPlayer, LoopsItsBufferAndStopsWhenTheBufferChanges)
{
    MemoryPlayer player;
    player.buffer = rampBuffer (1, 300, 1);
    player.play();

    juce::AudioBuffer<float> block (2, 480);
    block.clear();
    player.renderNextBlock (block);
    EXPECT_EQ (sampleIndex (block.getSample (0, 0)), 1);
    // Sample 350 wraps round the 300-sample buffer to index 50, which holds 51. It is read from
    // the right channel, so the mono buffer also reaches both outputs.
    EXPECT_EQ (sampleIndex (block.getSample (1, 350)), 51);
    // The position runs on across the wrap and is not folded back to 180.
    EXPECT_EQ (player.getPosition(), 480u);

    player.buffer = rampBuffer (1, 100, 1);
    // The transport stops inside the assignment, while the property may need the message loop to
    // follow.
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPosition(), 0u);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! player.playing.get(); }));
}
