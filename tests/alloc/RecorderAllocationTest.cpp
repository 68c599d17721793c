/*
 * Feeds 1000 silent blocks to a three-track recorder whose middle track is disabled, and checks
 * that the calling thread's allocation counter stands still. Setup and start happen before the
 * first reading, stopping after the last. The recorder is destroyed before its folder is deleted
 * and the background thread stopped.
 */
#include "AllocationCounter.h"

#include <session/MultiTrackRecorder.h>

#include <gtest/gtest.h>

// The recorder's audio side: 1000 blocks into a mono and a stereo track, no allocation on this thread.
TEST (RecorderAllocation, ProcessBlockAllocatesNothing)
{
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    juce::TimeSliceThread background ("Test background");
    background.startThread();

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-alloc-recorder", "", false);
    folder.createDirectory();
    {
        MultiTrackRecorder recorder (folder.getFullPathName(), background, formats, 3, false);
        recorder.extension = ".wav";
        for (int i = 0; i < 3; ++i)
        {
            auto& track = recorder.getTrack (i);
            track.sampleRate = 48000.0;
            track.blockSize = 480;
            track.numChannels = (juce::uint64) (i == 0 ? 1 : 2);
            track.name = "T" + juce::String (i);
            track.enabled = i != 1;
        }

        recorder.start();
        // Five channels: one for track 0 and two each for tracks 1 and 2, the disabled one
        // included.
        juce::AudioBuffer<float> block (5, 480);
        block.clear();

        const auto before = allocationcounter::onThisThread();
        for (int b = 0; b < 1000; ++b)
        {
            // This wait lies inside the counted span, so asking for free space must not allocate
            // either. The disabled track 1 is not asked.
            while (recorder.getStream (2)->getFreeSpace() < 480 || recorder.getStream (0)->getFreeSpace() < 480)
                juce::Thread::sleep (1);
            EXPECT_TRUE (recorder.processBlock (block));
        }
        EXPECT_EQ (allocationcounter::onThisThread() - before, 0);

        recorder.requestStop();
        recorder.stop();
    }
    folder.deleteRecursively();
    background.stopThread (10000);
}
