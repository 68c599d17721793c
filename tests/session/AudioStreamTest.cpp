/*
 * Runs audio through the ring buffer and the file and memory streams, and checks where samples
 * land by their values. The file streams share a rig whose background thread moves data between
 * disk and queue, so tests that need data wait for ready samples or free space. Much of the
 * material is a ramp that encodes its own sample index, which makes a lost, repeated or shifted
 * sample show as a wrong number. A file stream gets its rate and block size before use, and is
 * destroyed before the rig stops the thread.
 */
#include "AudioTestFiles.h"

#include <session/CircularAudioBuffer.h>
#include <session/FileInputAudioStream.h>
#include <session/FileOutputAudioStream.h>
#include <session/LAMEEncoderAudioFormat.h>
#include <session/MemoryInputAudioStream.h>
#include <sync/ThreadStop.h>

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
/** A format manager with WAV and MP3 and a running background thread, as the engine has them. */
struct StreamRig
{
    StreamRig()
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new talmir::LAMEEncoderAudioFormat(), false);
        thread.startThread();
    }

    // The thread stops before the members go, so nothing runs on it while the folder is deleted.
    // The tests declare their streams after the rig, so those are destroyed first.
    ~StreamRig() { stopThreadAndWait (thread); }

    /** Reads blocks from the stream as a consumer would, waiting for the read-ahead, until total
        samples have come or nothing arrives for a second. */
    juce::AudioBuffer<float> consume (AudioStream& stream, int channels, int block, int total)
    {
        juce::AudioBuffer<float> out (channels, total);
        juce::AudioBuffer<float> part (channels, block);
        int done = 0;
        auto lastProgress = juce::Time::getMillisecondCounter();

        while (done < total && juce::Time::getMillisecondCounter() - lastProgress < 1000)
        {
            // Whole blocks are asked for even when fewer samples are still wanted, so a stream
            // that ends must pad its last block, or the loop gives up after a second without
            // progress.
            if (AudioStream::hasReady (stream.getNumReady(), block))
            {
                stream.read (part);
                const int n = std::min (block, total - done);
                for (int ch = 0; ch < channels; ++ch)
                    out.copyFrom (ch, done, part, ch, 0, n);
                done += n;
                lastProgress = juce::Time::getMillisecondCounter();
            }
            else
            {
                juce::Thread::sleep (1);
            }
        }

        out.setSize (channels, done, true);
        return out;
    }

    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread { "Test background" };
    TemporaryFolder folder;
};

int sampleIndex (float value) { return juce::roundToInt (value * 1.0e6f); }
} // namespace

// Equal start and end positions can only mean empty if the ring never fills its last slot, so a
// size of 1024 holds 1023 samples.
TEST (CircularAudioBuffer, CountsKeepOneSlotEmpty)
{
    auto silence = [] (int n)
    {
        juce::AudioBuffer<float> b (1, n);
        b.clear();
        return b;
    };

    CircularAudioBuffer ring (1024, 1);
    EXPECT_EQ (ring.getNumReady(), 0);
    EXPECT_EQ (ring.getFreeSpace(), 1023);

    ring.write (silence (1024));   // one more than fits
    EXPECT_EQ (ring.getNumReady(), 1023);
    EXPECT_EQ (ring.getFreeSpace(), 0);

    // Start 1000, end 10: the ready samples wrap around.
    CircularAudioBuffer wrapped (1024, 1);
    auto fill = silence (1000);
    wrapped.write (fill);
    wrapped.read (fill);
    wrapped.write (silence (34));
    // The end lies behind the start, so the count has to wrap: 10 - 1000 + 1024 = 34 ready, and
    // 1023 - 34 = 989 free.
    EXPECT_EQ (wrapped.getNumReady(), 34);
    EXPECT_EQ (wrapped.getFreeSpace(), 989);

    wrapped.reset();
    EXPECT_EQ (wrapped.getNumReady(), 0);
    EXPECT_EQ (wrapped.getFreeSpace(), 1023);
}

TEST (CircularAudioBuffer, CarriesSamplesAcrossTheWrapAndDropsWhatDoesNotFit)
{
    CircularAudioBuffer ring (1024, 2);
    int written = 0, read = 0;

    for (int round = 0; round < 20; ++round)
    {
        // Taken before the write, since writing changes the free space. The first two rounds take
        // 700 each, the third only the 623 that fit, and from then on the ring is full after each
        // write and takes just the 500 that the last read freed.
        const int taken = std::min (700, ring.getFreeSpace());
        auto block = rampBuffer (2, 700, written);
        ring.write (block);
        written += taken;   // the rest was dropped; the next block continues from what was taken
        ASSERT_EQ (ring.getNumReady(), written - read);

        juce::AudioBuffer<float> out (2, 500);
        ring.read (out);
        const int got = std::min (500, written - read);
        for (int i = 0; i < got; ++i)
            ASSERT_EQ (sampleIndex (out.getSample (1, i)), read + i) << "round " << round;
        for (int i = got; i < 500; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f);   // missing samples are silence
        read += got;
    }
}

TEST (CircularAudioBuffer, ChannelCountsMapAsTheRingAndBlockDiffer)
{
    struct Case { const char* name; int ringChannels; int blockIn; int blockOut; std::vector<float> expected; };
    // Block channel c carries (c + 1) * 0.1.
    const Case cases[] = {
        { "mono into stereo, read stereo", 2, 1, 2, { 0.05f, 0.05f } },
        { "stereo into mono, read mono", 1, 2, 1, { 0.15f } },
        { "mono ring read into stereo: full level", 1, 1, 2, { 0.1f, 0.1f } },
        { "stereo ring read into mono: half each", 2, 2, 1, { 0.15f } },
        { "stereo into stereo", 2, 2, 2, { 0.1f, 0.2f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CircularAudioBuffer ring (64, c.ringChannels);
        juce::AudioBuffer<float> in (c.blockIn, 16);
        for (int ch = 0; ch < c.blockIn; ++ch)
            juce::FloatVectorOperations::fill (in.getWritePointer (ch), 0.1f * (float) (ch + 1), 16);
        ring.write (in);

        juce::AudioBuffer<float> out (c.blockOut, 16);
        ring.read (out);
        for (int ch = 0; ch < c.blockOut; ++ch)
            EXPECT_NEAR (out.getSample (ch, 7), c.expected[(size_t) ch], 1.0e-6f) << "channel " << ch;
    }
}

TEST (FileInputAudioStream, RingAndChunkSizesFollowTheBlockSize)
{
    StreamRig rig;
    const auto file = rig.folder.file ("a.wav");
    ASSERT_TRUE (writeWav (file, rampBuffer (1, 1000), 48000.0));

    FileInputAudioStream stream (rig.thread, rig.formats, false);
    stream.sampleRate = 48000.0;
    stream.files = juce::StringArray (file.getFullPathName());

    struct Case { juce::uint64 block; int ring; int chunk; };
    // In these cases the ring is an even number of blocks and at least 1024 samples, and a chunk
    // is half of it. A block of 200 needs six, 1200 samples, because four would give only 800. The
    // sizes follow each new blockSize on the same stream.
    for (const auto& c : { Case { 256, 1024, 512 }, Case { 200, 1200, 600 }, Case { 300, 1200, 600 }, Case { 480, 1920, 960 } })
    {
        SCOPED_TRACE (c.block);
        stream.blockSize = c.block;
        EXPECT_EQ (stream.getRingSize(), c.ring);
        EXPECT_EQ (stream.getChunkSize(), c.chunk);
    }
}

TEST (FileInputAudioStream, FilesPlayInSequenceThenSilenceToTheChunkEnd)
{
    StreamRig rig;
    const auto first = rig.folder.file ("first.wav"), second = rig.folder.file ("second.wav");
    // The second ramp goes on where the first ends, so the joined files read as 1 to 1500 without
    // a break. Starting at 1 keeps the first sample apart from silence.
    ASSERT_TRUE (writeWav (first, rampBuffer (1, 1000, 1), 48000.0));
    ASSERT_TRUE (writeWav (second, rampBuffer (1, 500, 1001), 48000.0));

    FileInputAudioStream stream (rig.thread, rig.formats, false);
    stream.sampleRate = 48000.0;
    stream.blockSize = 256;
    stream.files = juce::StringArray (first.getFullPathName(), second.getFullPathName());
    EXPECT_EQ (stream.getTotalLength(), 1500);
    EXPECT_EQ (stream.getFreeSpace(), 0);

    // Three chunks of 512: 1500 samples and 36 of silence.
    const auto got = rig.consume (stream, 1, 256, 1536);
    ASSERT_EQ (got.getNumSamples(), 1536);
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ (sampleIndex (got.getSample (0, i)), i + 1) << i;
    for (int i = 1500; i < 1536; ++i)
        ASSERT_EQ (got.getSample (0, i), 0.0f);

    EXPECT_TRUE (stream.isEndReached());
    EXPECT_EQ (stream.getNumReady(), 0);
    EXPECT_FALSE (stream.hasReadError());

    // Back to the start.
    stream.reset();
    EXPECT_FALSE (stream.isEndReached());
    const auto again = rig.consume (stream, 1, 256, 256);
    ASSERT_EQ (again.getNumSamples(), 256);
    EXPECT_EQ (sampleIndex (again.getSample (0, 0)), 1);
}

TEST (FileInputAudioStream, MissingOrUnreadableFilesGiveNothing)
{
    StreamRig rig;
    const auto good = rig.folder.file ("good.wav"), text = rig.folder.file ("notes.wav");
    ASSERT_TRUE (writeWav (good, rampBuffer (1, 1000), 48000.0));
    text.replaceWithText ("not audio");

    // One bad entry voids the whole list: the good file's 1000 samples do not count once its
    // neighbour is missing. A .wav name with text inside and a relative path give nothing either.
    const juce::StringArray lists[] = { juce::StringArray (good.getFullPathName(), rig.folder.file ("gone.wav").getFullPathName()),
                                        juce::StringArray (text.getFullPathName()),
                                        juce::StringArray ("relative.wav") };
    for (const auto& list : lists)
    {
        SCOPED_TRACE (list.joinIntoString (","));
        FileInputAudioStream stream (rig.thread, rig.formats, false);
        stream.sampleRate = 48000.0;
        stream.blockSize = 256;
        stream.files = list;
        EXPECT_EQ (stream.getTotalLength(), 0);
        // Gives the background thread time to queue something, so that the zero below is not just
        // a check made too early.
        juce::Thread::sleep (30);
        EXPECT_EQ (stream.getNumReady(), 0);
    }
}

TEST (FileInputAudioStream, SeekWithoutFlushPlaysWhatIsQueuedFirst)
{
    StreamRig rig;
    const auto file = rig.folder.file ("long.wav");
    ASSERT_TRUE (writeWav (file, rampBuffer (1, 20000, 1), 48000.0));

    FileInputAudioStream stream (rig.thread, rig.formats, false);
    stream.sampleRate = 48000.0;
    stream.blockSize = 256;
    stream.files = juce::StringArray (file.getFullPathName());

    const auto head = rig.consume (stream, 1, 256, 256);
    ASSERT_EQ (sampleIndex (head.getSample (0, 0)), 1);

    // Noted before the seek. The first chunk of 512 leaves at least 256 samples after one block is
    // read, and the later check on this count shows that the next block could come wholly from the
    // queue.
    const auto queued = stream.getNumReady();
    stream.seek (10000, false);
    const auto next = rig.consume (stream, 1, 256, 256);
    EXPECT_EQ (sampleIndex (next.getSample (0, 0)), 257);   // the queue first
    ASSERT_GE (queued, 256);

    // With a flush the queued samples are dropped. The ramp starts at 1, so position 15000 holds
    // 15001.
    stream.seek (15000, true);
    const auto flushed = rig.consume (stream, 1, 256, 256);
    EXPECT_EQ (sampleIndex (flushed.getSample (0, 0)), 15001);
}

TEST (FileInputAudioStream, ConvertsAMonoFileToTheStreamRateOnBothChannels)
{
    StreamRig rig;
    const auto file = rig.folder.file ("sine.wav");
    const auto made = runTool ({ "sox", "-n", "-r", "44100", "-b", "24", "-c", "1", file.getFullPathName(),
                                 "synth", "1", "sine", "1000", "vol", "0.5" });
    ASSERT_EQ (made.exitCode, 0) << made.output;

    FileInputAudioStream stream (rig.thread, rig.formats, false);
    stream.sampleRate = 48000.0;
    stream.blockSize = 480;
    stream.files = juce::StringArray (file.getFullPathName());
    // The ratio is 44100 / 48000, the file samples used per stream sample. The total length stays
    // in file samples, 44100, though the stream delivers 44100 / 0.91875 = 48000.
    EXPECT_DOUBLE_EQ (stream.getRateRatio(), 0.91875);
    EXPECT_EQ (stream.getTotalLength(), 44100);

    const auto got = rig.consume (stream, 2, 480, 48000);
    ASSERT_EQ (got.getNumSamples(), 48000);

    // Both channels at the file's full level, the tone at 1000 Hz.
    constexpr int order = 15, size = 1 << order;
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        // The range skips both ends, where a rate converter can still be settling. Splitting the
        // mono level over the two channels would give 0.25 here.
        EXPECT_NEAR (got.getMagnitude (ch, 4000, 40000), 0.5f, 0.01f);

        // A bin is 48000 / 32768, about 1.46 Hz, wide, so the tolerance of 2 Hz allows the bins
        // nearest to 1000 Hz. Played without conversion the tone would sit near 1088 Hz.
        juce::dsp::FFT fft (order);
        std::vector<float> data (2 * size, 0.0f);
        for (int i = 0; i < size; ++i)
            data[(size_t) i] = got.getSample (ch, 4000 + i) * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) size));
        fft.performFrequencyOnlyForwardTransform (data.data());
        const auto peak = std::max_element (data.begin(), data.begin() + size / 2) - data.begin();
        EXPECT_NEAR ((double) peak * 48000.0 / size, 1000.0, 2.0);
    }
}

TEST (FileOutputAudioStream, FifoSizesAndFilesWithoutAWriter)
{
    StreamRig rig;

    struct Case { juce::uint64 block; int fifo; };
    for (const auto& c : { Case { 480, 131072 }, Case { 65536, 262144 } })
    {
        SCOPED_TRACE (c.block);
        FileOutputAudioStream stream (rig.thread, rig.formats);
        stream.sampleRate = 48000.0;
        stream.numChannels = 2;
        stream.blockSize = c.block;
        stream.path = rig.folder.file ("f" + juce::String ((int) c.block) + ".wav").getFullPathName();
        EXPECT_TRUE (stream.isOpen());
        EXPECT_EQ (stream.getFreeSpace(), c.fifo);
        EXPECT_EQ (stream.getFifoSize(), c.fifo);
    }

    // No extension, an unknown one, or settings the format refuses: no writer, every block refused.
    for (const juce::String name : { "take", "take.xyz", "three.mp3" })
    {
        SCOPED_TRACE (name);
        FileOutputAudioStream stream (rig.thread, rig.formats);
        stream.sampleRate = 48000.0;
        // LAME encodes at most two channels, so a third makes the format refuse although the
        // extension is known.
        stream.numChannels = name == "three.mp3" ? 3 : 2;
        stream.blockSize = 480;
        stream.path = rig.folder.file (name).getFullPathName();
        EXPECT_FALSE (stream.isOpen());
        EXPECT_EQ (stream.getFreeSpace(), 0);

        juce::AudioBuffer<float> block (2, 480);
        block.clear();
        stream.write (block);
        EXPECT_EQ (stream.getSamplesWritten(), 480);   // counted, though refused
        EXPECT_EQ (stream.getNumReady(), 0);
    }
}

TEST (FileOutputAudioStream, WritesATwentyFourBitFileThatSoxReads)
{
    StreamRig rig;
    const auto file = rig.folder.file ("ramp.wav");
    constexpr int total = 480000, block = 480;

    {
        FileOutputAudioStream stream (rig.thread, rig.formats);
        stream.sampleRate = 48000.0;
        stream.numChannels = 2;
        stream.blockSize = block;
        stream.path = file.getFullPathName();

        for (int done = 0; done < total;)
        {
            // The fifo holds 131072 samples and the test writes 480000, so it can outrun the disk.
            // A block offered without room could be lost unseen, as getSamplesWritten counts
            // refused blocks too.
            if (stream.getFreeSpace() < block)
            {
                juce::Thread::sleep (1);
                continue;
            }

            auto part = rampBuffer (2, block, done);
            stream.write (part);
            done += block;
        }

        EXPECT_EQ (stream.getSamplesWritten(), total);
        // Ends the recording while the stream still exists: the path empties and there is no more
        // room for data. The file has to be complete before the tools below open it.
        stream.reset();
        EXPECT_TRUE (stream.path.get().isEmpty());
        EXPECT_EQ (stream.getFreeSpace(), 0);
    }

    auto info = [&] (const char* option) { return runTool ({ "soxi", option, file.getFullPathName() }).output.trim(); };
    EXPECT_EQ (info ("-r"), "48000");
    EXPECT_EQ (info ("-c"), "2");
    EXPECT_EQ (info ("-b"), "24");
    EXPECT_EQ (info ("-s"), "480000");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    const auto back = readWhole (*reader);
    // 997 has no common factor with the block of 480, so the checks fall at changing offsets
    // within the blocks.
    for (int i = 0; i < total; i += 997)
    {
        ASSERT_EQ (sampleIndex (back.getSample (0, i)), i);
        ASSERT_EQ (back.getSample (0, i), back.getSample (1, i));
    }
}

TEST (MemoryInputAudioStream, LoopsEndlesslyAndFillsEveryChannelFromAMonoSound)
{
    MemoryInputAudioStream stream;
    // Here -1 stands for no limit, so hasReady accepts even a block of 1 << 30.
    EXPECT_EQ (stream.getNumReady(), -1);
    EXPECT_TRUE (AudioStream::hasReady (stream.getNumReady(), 1 << 30));
    EXPECT_EQ (stream.getFreeSpace(), 0);

    juce::AudioBuffer<float> block (2, 250);
    block.clear();
    stream.read (block);   // no sound yet: silence
    EXPECT_EQ (block.getMagnitude (0, 250), 0.0f);

    stream.buffer = rampBuffer (1, 100, 1);
    // 250 samples from a sound of 100 are two and a half loops, which leaves the position at 50.
    stream.read (block);
    for (int i = 0; i < 250; ++i)
    {
        ASSERT_EQ (sampleIndex (block.getSample (0, i)), i % 100 + 1);
        ASSERT_EQ (block.getSample (1, i), block.getSample (0, i));
    }

    stream.read (block);   // continues from 50
    EXPECT_EQ (sampleIndex (block.getSample (0, 0)), 51);

    stream.reset();
    stream.read (block);
    EXPECT_EQ (sampleIndex (block.getSample (0, 0)), 1);

    // An input stream ignores writes.
    auto ramp = rampBuffer (2, 10);
    stream.write (ramp);
    EXPECT_EQ (stream.getFreeSpace(), 0);
}
