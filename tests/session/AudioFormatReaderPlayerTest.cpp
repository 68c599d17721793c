/*
 * Renders a short mono WAV through the player until it runs out, which brings together rate
 * conversion, read-ahead on the time-slice thread and the message loop, on which the test waits
 * for the playing state to clear. Each render waits until a whole block is ready. The player lives
 * in an inner scope, so it is gone before the thread it reads on is stopped.
 */
#include "AudioTestFiles.h"

#include <session/AudioFormatReaderPlayer.h>
#include <sync/ThreadStop.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

using namespace testsupport;

TEST (AudioFormatReaderPlayer, PlaysAReaderAtThePlayersRateUntilItsEnd)
{
    TemporaryFolder folder;
    juce::TimeSliceThread thread ("Test background");
    thread.startThread();
    const auto file = folder.file ("tone.wav");
    ASSERT_TRUE (writeWav (file, rampBuffer (1, 4410, 1, 1.0e5f), 44100.0));

    {
        AudioFormatReaderPlayer player (thread);
        player.blockSize = 480;
        juce::WavAudioFormat wav;
        player.setReader (std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (file), true)));
        // 4410 samples at 44100 Hz last 0.1 s, which is 4800 samples at 48000 Hz, so ten blocks of
        // 480 use up the reader exactly.
        EXPECT_EQ (player.getStream().getLengthInSamples(), 4800);

        player.play();
        juce::AudioBuffer<float> block (2, 480);
        int rendered = 0;

        for (int n = 0; n < 10; ++n)
        {
            ASSERT_TRUE (runMessageLoopUntil ([&] { return player.getStream().getNumReady() >= 480; }, 2000)) << n;
            block.clear();
            player.renderNextBlock (block);
            ++rendered;
        }

        // Mono to both channels, converted: the ramp reaches 4410 / 1e5 by the end.
        EXPECT_EQ (block.getSample (0, 479), block.getSample (1, 479));
        EXPECT_NEAR (block.getSample (0, 479), 0.0441f, 0.0005f);
        EXPECT_EQ (player.getPosition(), 4800u);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! player.playing.get(); }, 1000));
        EXPECT_EQ (player.progress.get(), 0.0f);
        EXPECT_EQ (rendered, 10);
        player.stop();
    }

    stopThreadAndWait (thread);
}
