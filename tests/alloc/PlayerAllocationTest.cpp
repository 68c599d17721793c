/*
 * Runs the audio-thread calls of two file players, a memory player, a ring buffer and a file
 * output stream, and checks that the calling thread allocates nothing in them. Generated WAV files
 * feed the file players, whose read-ahead and the output's writing are served by one background
 * thread. Each round first waits for data and free space, then reads the allocation counter before
 * and after the calls. The inner scope destroys the players and the stream before that thread is
 * stopped and the files are deleted.
 */
#include "AllocationCounter.h"

#include <platform/audio/RealtimeScope.h>
#include <session/CircularAudioBuffer.h>
#include <session/FileOutputAudioStream.h>
#include <session/FilePlayer.h>
#include <session/MemoryPlayer.h>
#include <sync/ThreadStop.h>

#include <gtest/gtest.h>

namespace
{
juce::File tempWav (const juce::String& name, int channels, int length, double rate)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    juce::AudioBuffer<float> samples (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            samples.setSample (ch, i, 0.25f * std::sin ((float) i * 0.01f));

    juce::WavAudioFormat wav;
    // FileOutputStream continues at the end of an existing file, so a leftover from an earlier run
    // has to go first.
    file.deleteFile();
    // The writer owns the stream. Its destructor, run on return, completes the WAV header, so the
    // caller gets a finished file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (samples, 0, length);
    return file;
}
} // namespace

// The audio side of the players and streams: 10,000 blocks each, no allocation on this thread. Blocks
// of 64 samples let the read-ahead run unpaced, so the test is quick.
TEST (PlayerAllocation, RendersAndStreamReadsAllocateNothing)
{
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    juce::TimeSliceThread background ("Test background");
    background.startThread();

    const auto stereo = tempWav ("mixora-alloc-stereo.wav", 2, 48000, 48000.0);
    const auto mono = tempWav ("mixora-alloc-mono.wav", 1, 44100, 44100.0);

    {
        FilePlayer direct (background, formats, Player::direct);
        FilePlayer mixed (background, formats, Player::mixed);
        MemoryPlayer memory;
        for (Player* p : std::initializer_list<Player*> { &direct, &mixed, &memory })
            p->blockSize = 64;

        direct.fileName = stereo.getFullPathName();
        mixed.fileName = mono.getFullPathName();
        // 777 is no multiple of 64: twelve blocks take 768 samples and 9 remain, so the sound's
        // end falls inside a block.
        juce::AudioBuffer<float> sound (2, 777);
        sound.clear();
        memory.buffer = sound;

        CircularAudioBuffer ring (2048, 2);
        FileOutputAudioStream output (background, formats);
        output.sampleRate = 48000.0;
        output.numChannels = 2;
        output.blockSize = 64;
        const auto recorded = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mixora-alloc-out.wav");
        output.path = recorded.getFullPathName();

        juce::AudioBuffer<float> block (2, 64), other (2, 64);
        long counted = 0;

        for (Player* p : std::initializer_list<Player*> { &direct, &mixed, &memory })
            p->play();

        for (int n = 0; n < 10000; ++n)
        {
            // Outside the counted part: wait for the read-ahead, start over at the end.
            for (FilePlayer* p : { &direct, &mixed })
            {
                // Restarts when less than a whole block is left. With the 48000-sample file,
                // position 47936 still renders, as 47936 + 64 is exactly the length; position
                // 48000 starts over.
                if (p->getPosition() + 64 > (juce::uint64) p->getLengthInSamples())
                {
                    p->stop();
                    p->play();
                }

                // Gives up after 2000 sleeps of 1 ms and renders anyway, so a stalled read-ahead
                // cannot hang the test here.
                for (int wait = 0; wait < 2000 && ! AudioStream::hasReady (p->getStream().getNumReady(), 64); ++wait)
                    juce::Thread::sleep (1);
            }

            while (output.getFreeSpace() < 64)
                juce::Thread::sleep (1);

            block.clear();
            // The realtime scope opens and closes between the two counter readings, so its own
            // constructor and destructor are measured too.
            const long before = allocationcounter::onThisThread();
            {
                const platform::audio::RealtimeScope realtime;   // as on the audio thread
                direct.renderNextBlock (block);
                mixed.renderNextBlock (block);
                memory.renderNextBlock (block);
                ring.write (block);
                ring.read (other);
                output.write (block);
            }
            counted += allocationcounter::onThisThread() - before;
        }

        EXPECT_EQ (counted, 0);
        // Guards against an empty pass: a player that never advanced would also show zero
        // allocations.
        EXPECT_GT (direct.getPosition(), 0u);
        EXPECT_GT (mixed.getPosition(), 0u);

        // The counter itself sees allocations on this thread.
        const long before = allocationcounter::onThisThread();
        auto* probe = new std::vector<int> (10);
        EXPECT_GT (allocationcounter::onThisThread() - before, 0);
        delete probe;

        output.reset();
        recorded.deleteFile();
    }

    stopThreadAndWait (background);
    stereo.deleteFile();
    mono.deleteFile();
}
