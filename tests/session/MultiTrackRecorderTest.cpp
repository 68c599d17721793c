#include "AudioTestFiles.h"

#include <app/settings/TextFormatting.h>
#include <session/MultiTrackRecorder.h>
#include <session/RecordingMetaFile.h>

#include <gtest/gtest.h>

#include <thread>

using namespace testsupport;

namespace
{
/** Channel counts of the 15 tracks in the mixer's order (pairs 0-12, the pads, the mix); three
    inputs and the mix record, track 3 takes a channel of the block without recording. */
constexpr int counts[15] = { 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 2 };
constexpr int blockChannels = 8;

class MultiTrackRecorderTest : public ::testing::Test
{
protected:
    MultiTrackRecorderTest()
    {
        formats.registerBasicFormats();
        thread.startThread();
    }

    ~MultiTrackRecorderTest() override { thread.stopThread (10000); }

    void configure (MultiTrackRecorder& recorder, bool withEmptyName = false)
    {
        recorder.extension.set (".wav");
        const char* names[15] = { "MIC1", "", "", "MIC4", "", "", "", "SYSTEM", "", "", "", "", "", "SOUNDS", "" };
        for (int i = 0; i < 15; ++i)
        {
            auto& track = recorder.getTrack (i);
            track.sampleRate.set (48000.0);
            track.blockSize.set (480);
            track.numChannels.set ((juce::uint64) counts[i]);
            track.name.set (i == 14 ? getStereoMixRecordingName() : juce::String (names[i]));
            track.enabled.set (i == 0 || i == 7 || i == 13 || i == 14);
        }
        if (withEmptyName)
        {
            recorder.getTrack (5).enabled.set (true);
            recorder.getTrack (5).numChannels.set (0);
        }
    }

    /** Blocks whose channel c holds (c + 1) / 10, handed over as fast as the writers take them; how
        many blocks processBlock reported as dropped for some track. */
    int record (MultiTrackRecorder& recorder, int blocks)
    {
        int dropped = 0;
        juce::AudioBuffer<float> block (blockChannels, 480);
        for (int c = 0; c < blockChannels; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), (float) (c + 1) / 10.0f, 480);

        for (int b = 0; b < blocks; ++b)
        {
            for (int i : { 0, 7, 13, 14 })
                while (recorder.getStream (i)->getFreeSpace() < 480)
                    juce::Thread::sleep (1);
            dropped += recorder.processBlock (block) ? 0 : 1;
        }
        return dropped;
    }

    juce::String soxi (const juce::File& file, const char* option)
    {
        return runTool ({ "soxi", option, file.getFullPathName() }).output.trim();
    }

    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread { "Mixora background" };
    TemporaryFolder folder;
};
} // namespace

TEST_F (MultiTrackRecorderTest, TakeFilesFoldersShowIdAndMarkers)
{
    MultiTrackRecorder recorder (folder.get().getFullPathName(), thread, formats, 15, true);
    configure (recorder, true);
    recorder.showId = "show\nline two\r\nthree\r";

    recorder.start();
    ASSERT_EQ (recorder.recordState.get(), MultiTrackRecorder::recording);
    EXPECT_EQ (record (recorder, 500), 500) << "the enabled track without a name drops every block";
    EXPECT_EQ (recorder.getSampleCounter(), 240000);
    EXPECT_FLOAT_EQ (recorder.getRecordedSeconds(), 5.0f);
    recorder.getMarkers().markers = { { 0, 0, 1000.0 }, { 0, 0, 500.0 }, { 0, 0, 1000.0 } };
    EXPECT_TRUE (recorder.requestStop());
    recorder.stop();
    EXPECT_EQ (recorder.recordState.get(), MultiTrackRecorder::idle);

    const auto base = formatLocalDateTime (juce::Time::currentTimeMillis(), false).replaceCharacters ("/:", "--");
    const juce::File take (recorder.getTakeFolder());
    EXPECT_EQ (take, folder.file (base));

    struct Expected { const char* name; int channels; float firstValue; };
    const Expected files[] = { { "MIC1", 1, 0.1f }, { "SYSTEM", 2, 0.3f }, { "SOUNDS", 2, 0.5f } };
    for (const auto& e : files)
    {
        SCOPED_TRACE (e.name);
        const auto file = take.getChildFile (juce::String (e.name) + ".wav");
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (soxi (file, "-c"), juce::String (e.channels));
        EXPECT_EQ (soxi (file, "-s"), "240000");
        EXPECT_EQ (soxi (file, "-b"), "24");

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        auto samples = readWhole (*reader, 1000);
        EXPECT_NEAR (samples.getSample (0, 999), e.firstValue, 1e-5f) << "the track's own channels of the block";
        EXPECT_NEAR (samples.getSample (e.channels - 1, 999), e.firstValue + 0.1f * (float) (e.channels - 1), 1e-5f);

        const auto walk = runTool ({ "/usr/bin/python3", MIXORA_SESSION_TEST_DIR "/riff_walk.py", file.getFullPathName() }).output;
        EXPECT_TRUE (walk.contains ("cue 0 500 500\ncue 1 1000 1000\nchunk LIST")) << walk;
        const auto info = runTool ({ "sndfile-info", file.getFullPathName() }).output;
        EXPECT_TRUE (info.contains ("Count : 2") && info.contains ("Pos :   500") && info.contains ("Pos :  1000")) << info;
    }
    EXPECT_TRUE (take.getChildFile (getStereoMixRecordingName() + ".wav").existsAsFile()) << "the mix";
    EXPECT_EQ (take.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 4) << "the enabled track without a name has no file";
    EXPECT_EQ (runTool ({ "xxd", "-p", take.getChildFile ("showUUID.txt").getFullPathName() }).output.trim(),
               "73686f770d0a6c696e652074776f0d0a74687265650d");

    // The same day again: "-01", then "-02".
    for (const char* suffix : { "-01", "-02" })
    {
        recorder.start();
        EXPECT_EQ (juce::File (recorder.getTakeFolder()).getFileName(), base + suffix);
        recorder.addMarker();
        recorder.requestStop();
        recorder.stop();
    }

    // Idle: no marker, no stop to report; the same folder changes nothing.
    recorder.addMarker();
    EXPECT_TRUE (recorder.getMarkers().markers.size() <= 1);
    EXPECT_FALSE (recorder.requestStop());
    EXPECT_FALSE (recorder.setFolder (folder.get().getFullPathName()));

    MultiTrackRecorder nowhere (folder.file ("missing").getFullPathName(), thread, formats, 15, true);
    nowhere.start();
    EXPECT_EQ (nowhere.recordState.get(), MultiTrackRecorder::idle);
}

// The audio thread hands blocks over while the message thread starts and stops takes: no block may
// reach a stream that is being closed.
TEST_F (MultiTrackRecorderTest, AudioThreadAgainstStartAndStop)
{
    MultiTrackRecorder recorder (folder.get().getFullPathName(), thread, formats, 15, false);
    configure (recorder);

    std::atomic<bool> done { false };
    std::atomic<long> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (blockChannels, 480);
        block.clear();
        while (! done.load())
        {
            recorder.processBlock (block);
            ++blocks;
            std::this_thread::yield();
        }
    });

    for (int cycle = 0; cycle < 200; ++cycle)
    {
        recorder.start();
        const auto seen = blocks.load();
        while (blocks.load() < seen + 3)
            std::this_thread::yield();
        recorder.requestStop();
        recorder.stop();
    }

    done = true;
    audio.join();

    const auto file = folder.file ("Audio/SYSTEM.wav");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (soxi (file, "-c"), "2");
}

// A start while a take runs is refused: the take keeps its folder and its open files, which end up
// holding every block (a second start reopened them under the audio thread, in a new folder).
TEST_F (MultiTrackRecorderTest, AStartWhileRecordingIsRefused)
{
    MultiTrackRecorder recorder (folder.get().getFullPathName(), thread, formats, 15, true);
    configure (recorder);
    ASSERT_TRUE (recorder.start());
    const auto take = recorder.getTakeFolder();
    EXPECT_EQ (record (recorder, 100), 0);

    EXPECT_FALSE (recorder.start());
    EXPECT_EQ (recorder.getTakeFolder(), take);
    EXPECT_EQ (recorder.recordState.get(), MultiTrackRecorder::recording);
    EXPECT_EQ (record (recorder, 100), 0);

    recorder.requestStop();
    EXPECT_TRUE (recorder.stop().isWhole());
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findDirectories), 1) << "one take folder";
    for (const char* name : { "MIC1", "SYSTEM", "SOUNDS" })
        EXPECT_EQ (soxi (juce::File (take).getChildFile (juce::String (name) + ".wav"), "-s"), "96000") << name;
}

// The audio thread only fills each track's ring; a ring that the writer has not drained in time
// loses the blocks that no longer fit, and the take's result counts them per track. A track file
// that cannot be written whole (here its folder went away during the take) is named in the result.
TEST_F (MultiTrackRecorderTest, TheTakesResultCountsDroppedBlocksAndNamesBrokenFiles)
{
    {
        juce::TimeSliceThread stalled { "Stalled writer" };   // never started: nothing drains the rings
        MultiTrackRecorder recorder (folder.get().getFullPathName(), stalled, formats, 15, false);
        configure (recorder);
        ASSERT_TRUE (recorder.start());

        juce::AudioBuffer<float> block (blockChannels, 480);
        block.clear();
        int refused = 0;
        for (int b = 0; b < 300; ++b)
            refused += recorder.processBlock (block) ? 0 : 1;
        EXPECT_EQ (refused, 300 - FileOutputAudioStream::minimumFifoSize / 480);

        recorder.requestStop();
        const auto result = recorder.stop();
        EXPECT_FALSE (result.isWhole());
        EXPECT_TRUE (result.failedFiles.isEmpty());
        ASSERT_EQ (result.droppedSamples.size(), 15u);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ (result.droppedSamples[(size_t) i], i == 0 || i == 7 || i == 13 || i == 14 ? 480 * refused : 0) << i;
        EXPECT_EQ (soxi (folder.file ("Audio/MIC1.wav"), "-s"), juce::String (480 * (300 - refused)));
    }

    MultiTrackRecorder recorder (folder.get().getFullPathName(), thread, formats, 15, true);
    configure (recorder);
    ASSERT_TRUE (recorder.start());
    EXPECT_EQ (record (recorder, 10), 0);
    ASSERT_TRUE (juce::File (recorder.getTakeFolder()).deleteRecursively());
    recorder.requestStop();
    const auto result = recorder.stop();
    EXPECT_EQ (result.failedFiles.size(), 4) << result.failedFiles.joinIntoString (", ");
    EXPECT_FALSE (result.isWhole());
}
