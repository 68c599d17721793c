/*
 * Stresses two file players and a memory player that one thread renders in turn while the test
 * body plays, pauses, seeks, stops and changes their sources. The body's calls come from a seeded
 * random sequence and mostly follow each other without a pause, so many can land within one
 * rendered block. Shutdown has a fixed order: end the render thread, stop the players, destroy
 * them, and only then stop the background thread they were given.
 */
#include "AudioTestFiles.h"

#include <session/FilePlayer.h>
#include <session/MemoryPlayer.h>
#include <sync/ThreadStop.h>

#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <thread>

using namespace testsupport;

// An audio thread renders every 10 ms while the message thread drives the transport and swaps what
// the players read; the sanitizers watch for races and use after free.
TEST (PlayerThreads, TransportAndFileChangesWhileTheAudioThreadRenders)
{
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    juce::TimeSliceThread background ("Test background");
    background.startThread();

    // The files differ in channel count and sample rate, so a swap changes the format as well as
    // the data.
    const auto a = folder.file ("a.wav"), b = folder.file ("b.wav");
    ASSERT_TRUE (writeWav (a, rampBuffer (2, 24000), 48000.0));
    ASSERT_TRUE (writeWav (b, rampBuffer (1, 30000), 44100.0));

    {
        FilePlayer direct (background, formats, Player::direct);
        FilePlayer mixed (background, formats, Player::mixed);
        MemoryPlayer memory;
        for (Player* p : std::initializer_list<Player*> { &direct, &mixed, &memory })
            p->blockSize = 480;

        direct.fileName = a.getFullPathName();
        mixed.fileName = b.getFullPathName();
        memory.buffer = rampBuffer (2, 1000);

        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> block (2, 480);
            while (running.load())
            {
                block.clear();
                direct.renderNextBlock (block);
                mixed.renderNextBlock (block);
                memory.renderNextBlock (block);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });

        juce::Random random (5);
        for (int i = 0; i < 1000; ++i)
        {
            // Calls alternate between the two file players, so both the overwriting and the adding
            // mode are driven.
            auto& player = i % 2 == 0 ? direct : mixed;
            switch (random.nextInt (7))
            {
                case 0: player.play(); break;
                case 1: player.pause(); break;
                // Up to 19999, which is inside either file.
                case 2: player.setPosition (random.nextInt (20000)); break;
                case 3: player.stop(); break;
                case 4: player.fileName = (random.nextBool() ? a : b).getFullPathName(); break;
                // Lengths run from 100 to 1099 samples, so a buffer may wrap several times in one
                // 480-sample block or last for more than two.
                case 5: memory.buffer = rampBuffer (1 + random.nextInt (2), 100 + random.nextInt (1000)); memory.play(); break;
                default: runMessageLoopFor (1); break;
            }
        }

        runMessageLoopFor (50);
        running = false;
        // The thread holds the players by reference, so it must have ended before they are stopped
        // and go out of scope.
        audio.join();
        EXPECT_GT (blocks.load(), 0);

        direct.stop();
        mixed.stop();
        memory.stop();
    }

    stopThreadAndWait (background);
}
