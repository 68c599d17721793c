/*
 * Checks MP3 writing, MP3 reading and the .tmk seek-table sidecar by encoding test audio into
 * temporary folders and comparing the result with ffprobe, mpg123 and a Python checker, or with
 * another reader of the same audio. The fixture encodes one stereo file before its first test; its
 * tests read that file, put their own files beside it under other names, and must leave the
 * original unchanged because they share it. Lower-level tests feed hand-made headers, byte streams
 * and JSON straight to the header, scan and load functions. Tests that run external tools need
 * those tools installed.
 */
#include "AudioTestFiles.h"

#include <session/LAMEEncoderAudioFormat.h>
#include <session/LAMEEncoderAudioFormatReader.h>
#include <session/LAMEEncoderAudioFormatWriter.h>
#include <session/Mp3SeekTable.h>

#include <gtest/gtest.h>

using namespace testsupport;
using talmir::LAMEEncoderAudioFormat;

namespace
{
// Gives the concrete reader type, so tests can reach the seek table and restart frame that the
// base class lacks. A failed open stays null through the dynamic_cast, which is why callers assert
// before using it. The `true` hands the stream to the format even when opening fails.
std::unique_ptr<LAMEEncoderAudioFormat::Reader> openReader (LAMEEncoderAudioFormat& format, const juce::File& file)
{
    auto* reader = format.createReaderFor (new juce::FileInputStream (file), true);
    return std::unique_ptr<LAMEEncoderAudioFormat::Reader> (dynamic_cast<LAMEEncoderAudioFormat::Reader*> (reader));
}

// The output options strip section wrappers and key names, so after trimming only the bare value
// is left and can be compared directly as text, such as "2" for the channel count.
juce::String probe (const juce::File& file, const juce::String& entries)
{
    return runTool ({ "ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1:nk=1",
                      file.getFullPathName() }).output.trim();
}

/** A shared set of encoded files: encoding them once keeps the tests cheap. */
class Mp3Files : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The folder has to exist before stereo() is
    // called, since stereo() dereferences it.
    static void SetUpTestSuite()
    {
        folder = new TemporaryFolder();
        LAMEEncoderAudioFormat format;
        ASSERT_TRUE (writeThroughFormat (format, stereo(), 48000.0, 2, 20.0, 1));
    }

    // Runs after the last test of the suite, so files that single tests add to the folder last
    // until then and need names that don't collide.
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    static juce::File stereo() { return folder->file ("stereo.mp3"); }

    static TemporaryFolder* folder;
    // Each test gets a new format object, so changing its settings in one test can't affect the
    // next; only the folder is shared.
    LAMEEncoderAudioFormat format;
};

TemporaryFolder* Mp3Files::folder = nullptr;
} // namespace

TEST (Mp3Writer, BitRatesChannelsAndDecodersAgreeForEveryQualityIndex)
{
    TemporaryFolder folder;
    LAMEEncoderAudioFormat format;

    // `average` marks the indices whose measured bit rate may wander around the target; the others
    // must hit it exactly.
    struct Case { int index; int kbps; bool average; };
    const Case cases[] = { { 0, 128, false }, { 1, 192, false }, { 2, 256, false }, { 3, 320, false },
                           { 4, 128, true }, { 5, 192, true }, { 6, 256, true }, { 7, 320, true },
                           { 8, 32, false }, { 9, 64, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("quality index " + juce::String (c.index));
        const auto file = folder.file ("q" + juce::String (c.index) + ".mp3");
        ASSERT_TRUE (writeThroughFormat (format, file, 48000.0, 2, 60.0, c.index, {}, 0.3f));

        const double bitRate = probe (file, "stream=bit_rate").getDoubleValue();
        // The tolerance is a tenth of the target: for 128 kbit/s, 128000 plus or minus 12800.
        if (c.average)
            EXPECT_NEAR (bitRate, c.kbps * 1000.0, c.kbps * 100.0);
        else
            EXPECT_EQ (bitRate, c.kbps * 1000.0);

        EXPECT_EQ (probe (file, "stream=channels"), "2");
        // With -t mpg123 decodes the whole file without playing it, so the exit code tells whether
        // a second decoder accepts the stream.
        EXPECT_EQ (runTool ({ "mpg123", "-q", "-t", file.getFullPathName() }).exitCode, 0);
    }

    // Index 1 must give 192 kbit/s in mono as well: the rate belongs to the whole stream and is
    // not halved for a single channel.
    const auto mono = folder.file ("mono.mp3");
    ASSERT_TRUE (writeThroughFormat (format, mono, 48000.0, 1, 5.0, 1));
    EXPECT_EQ (probe (mono, "stream=channels"), "1");
    EXPECT_EQ (probe (mono, "stream=bit_rate"), "192000");
    EXPECT_EQ (runTool ({ "mpg123", "-q", "-t", mono.getFullPathName() }).exitCode, 0);
}

TEST (Mp3Writer, RefusesQualityAboveNineAndChannelCountsOtherThanOneOrTwo)
{
    LAMEEncoderAudioFormat format;
    // The stream lives on the stack, so a refused createWriterFor must leave it alone; deleting it
    // would break the calls that follow.
    juce::MemoryOutputStream out;

    // 10 is the first index past the valid range 0 to 9. Each of the following calls also has just
    // one bad argument, so a null result points to that argument.
    EXPECT_EQ (format.createWriterFor (&out, 48000.0, 2, 16, {}, 10), nullptr);
    EXPECT_EQ (format.createWriterFor (&out, 48000.0, 3, 16, {}, 1), nullptr);
    EXPECT_EQ (format.createWriterFor (&out, 48000.0, 0, 16, {}, 1), nullptr);
    EXPECT_EQ (format.createWriterFor (nullptr, 48000.0, 2, 16, {}, 1), nullptr);
}

TEST (Mp3SeekTableFile, SidecarMatchesTheFramesFfprobeSees)
{
    TemporaryFolder folder;
    LAMEEncoderAudioFormat format;
    const auto file = folder.file ("take.mp3");
    ASSERT_TRUE (writeThroughFormat (format, file, 48000.0, 2, 10.0, 0));

    const auto sidecar = folder.file ("take.tmk");
    ASSERT_TRUE (sidecar.existsAsFile());

    // The script path is built by joining string literals, so the macro must expand to a quoted
    // string. The script's own output is shown if the check fails.
    const auto check = runTool ({ "/usr/bin/python3", MIXORA_SESSION_TEST_DIR "/check_seek_table.py",
                                  file.getFullPathName(), sidecar.getFullPathName() });
    EXPECT_EQ (check.exitCode, 0) << check.output;
}

TEST (Mp3SeekTableFile, WrittenOnlyForFileStreamsNamedMp3WithoutTheIgnoreKey)
{
    TemporaryFolder folder;
    LAMEEncoderAudioFormat format;

    // The ignore key travels in the metadata passed to the writer, so it applies to this one file
    // and not to the format object.
    juce::StringPairArray exported;
    exported.set (LAMEEncoderAudioFormat::ignoreSeekTableKey, "1");
    ASSERT_TRUE (writeThroughFormat (format, folder.file ("export.mp3"), 48000.0, 2, 1.0, 1, exported));
    EXPECT_FALSE (folder.file ("export.tmk").exists());

    // The extension match is case-sensitive: "take.MP3" is written as audio but gets no sidecar.
    ASSERT_TRUE (writeThroughFormat (format, folder.file ("take.MP3"), 48000.0, 2, 1.0, 1));
    EXPECT_FALSE (folder.file ("take.tmk").exists());

    // The only dot is in the folder name, which would mislead a search for the last dot of the
    // whole path. Counting one file in the folder catches a sidecar under whatever name.
    folder.file ("rec.d").createDirectory();
    ASSERT_TRUE (writeThroughFormat (format, folder.file ("rec.d/take"), 48000.0, 2, 1.0, 1));
    EXPECT_EQ (folder.get().getChildFile ("rec.d").getNumberOfChildFiles (juce::File::findFiles), 1);

    format.useSeekTable = false;
    ASSERT_TRUE (writeThroughFormat (format, folder.file ("off.mp3"), 48000.0, 2, 1.0, 1));
    EXPECT_FALSE (folder.file ("off.tmk").exists());

    // A stream that is not a file has nowhere to put one; the MP3 itself is complete.
    format.useSeekTable = true;
    // The inner scope matters: the writer owns the output stream, and destroying it finishes the
    // MP3 and leaves `bytes` at its final size. Reading the block before that could see an
    // incomplete stream.
    juce::MemoryBlock bytes;
    {
        auto* out = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out, 48000.0, 2, 16, {}, 1));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> block (2, 48000);
        fillTestSignal (block, 0, 48000.0);
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
    // The pattern covers the folder's top level, so it also confirms that none of the earlier
    // cases left a sidecar there.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*.tmk"), 0);
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
}

TEST (Mp3SeekTableFile, SidecarNames)
{
    // These paths need not exist, since the name is derived from the text alone. An empty File is
    // the answer for "no sidecar", including for an empty input.
    EXPECT_EQ (talmir::seekTableFileFor (juce::File ("/r/take.mp3")), juce::File ("/r/take.tmk"));
    EXPECT_EQ (talmir::seekTableFileFor (juce::File ("/r/take.MP3")), juce::File());
    EXPECT_EQ (talmir::seekTableFileFor (juce::File ("/r/rec.d/take")), juce::File());
    EXPECT_EQ (talmir::seekTableFileFor (juce::File ("/r/take.wav")), juce::File());
    EXPECT_EQ (talmir::seekTableFileFor (juce::File()), juce::File());
}

TEST_F (Mp3Files, RandomSeeksMatchASequentialReadBitForBit)
{
    auto reader = openReader (format, stereo());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_TRUE (reader->hasCountFrame());
    // Only a lower bound, because MP3 stores whole frames: 960000 samples are 833.3 frames of
    // 1152, so the decoded length can exceed what was written.
    EXPECT_GE (reader->lengthInSamples, 20 * 48000);

    // Also a mono file and one of 576-sample frames (MPEG-2, 24 kHz).
    const auto mono = folder->file ("mono.mp3"), low = folder->file ("low.mp3");
    ASSERT_TRUE (writeThroughFormat (format, mono, 48000.0, 1, 6.0, 0));
    ASSERT_TRUE (writeThroughFormat (format, low, 24000.0, 2, 10.0, 9));

    for (const auto& file : { stereo(), mono, low })
    {
        SCOPED_TRACE (file.getFileName());
        // One reader goes through the file from start to end and a second one only seeks. Keeping
        // the second open across all 80 reads also tests that state left by one position doesn't
        // leak into the next.
        auto sequential = openReader (format, file);
        ASSERT_NE (sequential, nullptr);
        const auto whole = readWhole (*sequential);
        const int channels = (int) sequential->numChannels;

        auto seeking = openReader (format, file);
        // The fixed seed repeats the same positions on every run, so a failure can be reproduced.
        juce::Random random (30);

        for (int n = 0; n < 80; ++n)
        {
            // Lengths run from 1 to 20000, so a read may stay within one frame or span more than
            // 17 frames of 1152. The start is drawn so that start + length stays below the total
            // and no read runs past the end.
            const int length = 1 + random.nextInt (20000);
            const int start = random.nextInt ((int) whole.getNumSamples() - length);
            juce::AudioBuffer<float> part (channels, length);
            seeking->read (&part, 0, length, start, true, true);

            for (int ch = 0; ch < channels; ++ch)
                ASSERT_EQ (std::memcmp (part.getReadPointer (ch), whole.getReadPointer (ch, start), sizeof (float) * (size_t) length), 0)
                    << "read of " << length << " at " << start << ", channel " << ch;
        }
    }
}

TEST_F (Mp3Files, DecodesLikeAnIndependentDecoder)
{
    auto reader = openReader (format, stereo());
    ASSERT_NE (reader, nullptr);
    const auto ours = readWhole (*reader);

    const auto wav = folder->file ("reference.wav");
    // --no-gapless keeps the encoder's delay and padding in the reference. What offset remains
    // between the two decoders is found by the search below.
    ASSERT_EQ (runTool ({ "mpg123", "-q", "--no-gapless", "-w", wav.getFullPathName(), stereo().getFullPathName() }).exitCode, 0);
    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatReader> wavReader (wavFormat.createReaderFor (new juce::FileInputStream (wav), true));
    ASSERT_NE (wavReader, nullptr);
    const auto theirs = readWhole (*wavReader);

    // Align by cross-correlation over a window in the middle of the file.
    const int centre = 5 * 48000, window = 4096, maxLag = 3000;
    // A positive lag means the same sound comes later in the reference: ours[i] pairs with
    // theirs[i + lag]. The search touches reference samples 237000 to 247095, well inside the 20
    // seconds, so it needs no bounds checks.
    int bestLag = 0;
    double best = -1.0e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
            sum += (double) ours.getSample (0, centre + i) * theirs.getSample (0, centre + i + lag);
        // The start value lies below any real sum, so the first lag is taken even when its
        // correlation is negative. On a tie the smaller lag stays.
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }

    int worst = 0;
    // Both i and i + bestLag must be valid indices. With a lag of -500 the range starts at 500,
    // and 4096 more samples are left out at each end, where decoders may differ in how they start
    // and finish.
    const int from = std::max (0, -bestLag) + 4096;
    const int to = std::min (ours.getNumSamples(), theirs.getNumSamples() - bestLag) - 4096;
    // Without a minimum length, a wrong lag or a truncated file could leave a short or empty
    // range, and the comparison would pass without checking much.
    ASSERT_GT (to - from, 15 * 48000);

    // Differences are counted in 16-bit steps, hence the factor 32768. Two steps are allowed
    // because the decoders may round differently.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            worst = std::max (worst, std::abs (juce::roundToInt (ours.getSample (ch, i) * 32768.0f)
                                               - juce::roundToInt (theirs.getSample (ch, i + bestLag) * 32768.0f)));

    EXPECT_LE (worst, 2) << "lag " << bestLag;
}

// Layer III frames depend on data from earlier frames, so decoding has to begin before the wanted
// one for the output to be exact.
TEST_F (Mp3Files, AReadAwayFromTheWindowRestartsTwoFramesEarly)
{
    auto reader = openReader (format, stereo());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getSamplesPerFrame(), 1152);

    juce::AudioBuffer<float> part (2, 100);
    // Sample 10000 lies in frame 8, which covers 9216 to 10367; two frames earlier is 6.
    reader->read (&part, 0, 100, 10000, true, true);
    EXPECT_EQ (reader->getLastRestartFrame(), 6);

    reader->read (&part, 0, 100, 10100, true, true);   // the next samples: no restart
    EXPECT_EQ (reader->getLastRestartFrame(), 6);

    reader->read (&part, 0, 100, 1000, true, true);    // behind the window
    // Sample 1000 is in frame 0, so going two frames back is clamped at 0 instead of becoming
    // negative.
    EXPECT_EQ (reader->getLastRestartFrame(), 0);
}

TEST_F (Mp3Files, LeadingId3TagsOpenLikeNone)
{
    auto plain = openReader (format, stereo());
    const auto expected = readWhole (*plain);

    juce::MemoryBlock bytes;
    stereo().loadFileAsData (bytes);

    // Builds an ID3v2 tag whose size field holds 7 bits per byte and leaves out the 10 header
    // bytes. A body of 300 is stored as 0, 0, 2, 44, since 2 * 128 + 44 = 300.
    auto tag = [] (int bodySize, char fill)
    {
        juce::MemoryBlock t;
        const unsigned char header[10] = { 'I', 'D', '3', 3, 0, 0, (unsigned char) ((bodySize >> 21) & 0x7f),
                                           (unsigned char) ((bodySize >> 14) & 0x7f), (unsigned char) ((bodySize >> 7) & 0x7f),
                                           (unsigned char) (bodySize & 0x7f) };
        t.append (header, 10);
        juce::MemoryBlock body ((size_t) bodySize);
        body.fillWith ((juce::uint8) fill);
        t.append (body.getData(), body.getSize());
        return t;
    };

    // Two tags in a row, so skipping just one would leave the scan inside the second tag's body.
    juce::MemoryBlock tagged = tag (300, 'a');
    const auto second = tag (1000, 'b');
    tagged.append (second.getData(), second.getSize());
    tagged.append (bytes.getData(), bytes.getSize());

    // A copy beside the original's stale sidecar: the offsets no longer fit, so it scans.
    const auto copy = folder->file ("tagged.mp3");
    copy.replaceWithData (tagged.getData(), tagged.getSize());
    folder->file ("stereo.tmk").copyFileTo (folder->file ("tagged.tmk"));

    auto reader = openReader (format, copy);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, plain->lengthInSamples);
    // 1320 is both tags with their headers: 310 + 1010. The table holds positions in the file, so
    // its first entry moves by exactly that much while the audio length stays the same.
    EXPECT_EQ (reader->getSeekTable().front(), plain->getSeekTable().front() + 1320);
    const auto got = readWhole (*reader);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (got.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) got.getNumSamples()), 0);
}

TEST_F (Mp3Files, BadSidecarsFallBackToAScan)
{
    auto plain = openReader (format, stereo());
    const auto expectedTable = plain->getSeekTable();
    juce::AudioBuffer<float> expected (2, 2000);
    // Sample 200000 is in frame 173, far enough in that a wrong table would send the read to the
    // wrong place.
    plain->read (&expected, 0, 2000, 200000, true, true);

    struct Case { const char* name; const char* text; };
    // "empty", "stale" and "beyond the file" satisfy the loader's rules, so they must be caught by
    // comparing the table with the audio. The stale offsets are 417 bytes apart, whereas a 192
    // kbit/s frame at 48 kHz takes 144 * 192000 / 48000 = 576 bytes.
    const Case cases[] = {
        { "missing", nullptr },
        { "malformed", "{ \"version\": 0, \"table\": [ 1, 2" },
        { "negative", "{\n    \"version\": 0,\n    \"table\": [\n        -4\n    ]\n}" },
        { "empty", "{\n    \"version\": 0,\n    \"table\": []\n}" },
        { "stale", "{\n    \"version\": 0,\n    \"table\": [\n        417,\n        834,\n        1251\n    ]\n}" },
        { "beyond the file", "{ \"version\": 0, \"table\": [ 4000000000 ] }" },
        { "deeply nested", "{ \"version\": 0, \"table\": [[[[[[[[1]]]]]]]] }" },
        { "version as text", "{ \"version\": \"0\", \"table\": [ 417 ] }" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto copy = folder->file ("copy.mp3");
        stereo().copyFileTo (copy);
        const auto sidecar = folder->file ("copy.tmk");
        // All cases reuse the same file names, so an old sidecar must go first; a null text then
        // leaves none.
        sidecar.deleteFile();
        if (c.text != nullptr)
            sidecar.replaceWithText (c.text);

        auto reader = openReader (format, copy);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getSeekTable(), expectedTable);

        juce::AudioBuffer<float> got (2, 2000);
        reader->read (&got, 0, 2000, 200000, true, true);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (got.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * 2000), 0);
    }
}

TEST (Mp3SeekTableFile, LoaderTakesOnlyAVersionAndATableOfUnsignedIntegers)
{
    TemporaryFolder folder;
    const auto file = folder.file ("t.tmk");
    // Starts filled, so a loader that appended instead of replacing would fail the comparison.
    talmir::SeekTable table { 1, 2, 3 };

    // 4000000000 is above the signed 32-bit maximum, so the round trip fails if an offset passes
    // through a signed int.
    ASSERT_TRUE (talmir::saveSeekTable ({ 10, 20, 4000000000u }, file));
    EXPECT_TRUE (talmir::loadSeekTable (table, file));
    EXPECT_EQ (table, (talmir::SeekTable { 10, 20, 4000000000u }));

    // Members in another order, members nobody reads, any spacing: the same table.
    struct Good { const char* name; const char* text; talmir::SeekTable expected; };
    const Good good[] = {
        { "members reversed", "{\"table\":[1,2],\"version\":0}", { 1, 2 } },
        { "an unknown member", "{ \"version\": 3, \"note\": \"by hand\", \"checked\": true, \"table\": [ 4294967295 ] }",
          { 4294967295u } },
        { "an empty table", " \t\r\n{ \"version\" : -1 , \"table\" : [ ] }\n", {} },
        { "escapes in a member name", "{ \"vers\\u0069on\": 0, \"table\": [ 0 ] }", { 0 } },
    };
    for (const auto& c : good)
    {
        SCOPED_TRACE (c.name);
        table = { 7 };
        file.replaceWithText (c.text);
        EXPECT_TRUE (talmir::loadSeekTable (table, file));
        EXPECT_EQ (table, c.expected);
    }

    struct Case { const char* name; const char* text; };
    // The limits are tested one step outside: 4294967296 for an offset, 2147483648 for the signed
    // version. Numbers are judged by spelling as well as value, so 1e3 and 0E99 are refused
    // although both are whole.
    const Case cases[] = {
        { "negative", "{ \"version\": 0, \"table\": [ 5, -1 ] }" },
        { "fraction", "{ \"version\": 0, \"table\": [ 5.5 ] }" },
        { "too big", "{ \"version\": 0, \"table\": [ 4294967296 ] }" },
        { "no table", "{ \"version\": 0 }" },
        { "no version", "{ \"table\": [ 1 ] }" },
        { "not json", "table" },
        { "exponent", "{ \"version\": 0, \"table\": [ 1e3 ] }" },
        { "zero with a large exponent", "{ \"version\": 0E99, \"table\": [ 1 ] }" },
        { "zero with many fraction digits", "{ \"version\": 0, \"table\": [ 0.00000000000000000000000 ] }" },
        { "a version with many fraction digits", "{ \"version\": 0.000000000000000000000000000000, \"table\": [ 1 ] }" },
        { "leading zero", "{ \"version\": 0, \"table\": [ 017 ] }" },
        { "version out of range", "{ \"version\": 2147483648, \"table\": [ 1 ] }" },
        { "a table of texts", "{ \"version\": 0, \"table\": [ \"1\" ] }" },
        { "a table that is an object", "{ \"version\": 0, \"table\": { \"a\": 1 } }" },
        { "trailing comma", "{ \"version\": 0, \"table\": [ 1, ] }" },
        { "something after the object", "{ \"version\": 0, \"table\": [ 1 ] } x" },
        { "an array at the top", "[ 0, [ 1 ] ]" },
        { "cut short", "{ \"version\": 0, \"table\": [ 1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The leftover 7 must be gone after a failed load, so a caller that ignores the result
        // still can't use old offsets.
        table = { 7 };
        file.replaceWithText (c.text);
        EXPECT_FALSE (talmir::loadSeekTable (table, file));
        EXPECT_TRUE (table.empty());
    }

    // Larger than any sidecar can be: refused before it is read.
    {
        juce::FileOutputStream out (file);
        out.truncate();
        out.writeString ("{ \"version\": 0, \"table\": [");
        // The spaces alone reach the size limit, so the text around them puts the file over it.
        juce::MemoryBlock spaces ((size_t) talmir::maxSeekTableFileSize);
        spaces.fillWith (' ');
        out.write (spaces.getData(), spaces.getSize());
        out.writeString ("1 ] }");
    }
    // The stream has been closed by the end of the block above, so its buffered bytes are in the
    // file before the load.
    EXPECT_FALSE (talmir::loadSeekTable (table, file));
    EXPECT_FALSE (talmir::loadSeekTable (table, folder.file ("missing.tmk")));
    EXPECT_FALSE (talmir::loadSeekTable (table, juce::File()));
}

TEST (Mp3FrameHeaders, LengthsAndScanEnds)
{
    auto header = [] (juce::uint32 h) { return h; };

    // 0xFFFB: MPEG-1 Layer III; 0xFFF3: MPEG-2 Layer III.
    struct Length { const char* name; juce::uint32 header; int length; int rate; int kbps; int samples; };
    // Lengths round down before padding is added: 144 * 128000 / 44100 = 417.96 gives 417, or 418
    // with padding. MPEG-2 uses 72 instead of 144, hence 208. Each function decodes its own field,
    // so a reserved sample rate still reports 128 kbit/s, while the length becomes 0.
    const Length lengths[] = {
        { "MPEG-1 128 kbit/s 44100 Hz", header (0xfffb9000), 417, 44100, 128, 1152 },
        { "same with padding", header (0xfffb9200), 418, 44100, 128, 1152 },
        { "MPEG-2 64 kbit/s 22050 Hz", header (0xfff38000), 208, 22050, 64, 576 },
        { "MPEG-1 320 kbit/s 32000 Hz padded", header (0xfffbea00), 1441, 32000, 320, 1152 },
        { "reserved version", header (0xffeb9000), 0, 0, 0, 576 },
        { "reserved sample rate", header (0xfffb9c00), 0, 0, 128, 1152 },
        { "bit-rate index 0, no padding", header (0xfffb0000), 0, 44100, 0, 1152 },
    };

    for (const auto& c : lengths)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (talmir::mpegFrameLength (c.header), c.length);
        EXPECT_EQ (talmir::mpegSampleRate (c.header), c.rate);
        EXPECT_EQ (talmir::mpegBitRate (c.header), c.kbps);
        EXPECT_EQ (talmir::mpegSamplesPerFrame (c.header), c.samples);
    }

    EXPECT_EQ (talmir::mpegPaddingSize (0xfffb9200), 1);

    // Scans over made-up streams: an optional tag, three good 417-byte frames, then an ending header.
    auto stream = [] (int tagBytes, juce::uint32 last)
    {
        juce::MemoryBlock bytes;
        if (tagBytes > 0)
        {
            // Only the two low size bytes are filled, so the tag must stay below 16384 bytes. 200
            // is stored as 1, 72. The body also needs at least 8 bytes for the pattern written
            // into it.
            const unsigned char id3[10] = { 'I', 'D', '3', 4, 0, 0, 0, 0, (unsigned char) (tagBytes >> 7), (unsigned char) (tagBytes & 0x7f) };
            bytes.append (id3, 10);
            juce::MemoryBlock body ((size_t) tagBytes, true);
            // These bytes look like a valid frame header at stream offset 15, but no header
            // follows 417 bytes later. A scan that searched the tag instead of skipping it could
            // start there and not at 210.
            body[5] = (char) 0xff;   // a lone sync pattern inside the tag
            body[6] = (char) 0xfb;
            body[7] = (char) 0x90;
            bytes.append (body.getData(), body.getSize());
        }

        for (int i = 0; i < 3; ++i)
        {
            // The fourth header byte stays 0, which makes 0xfffb9000, the 417-byte header from the
            // length table above.
            juce::MemoryBlock frame (417, true);
            frame[0] = (char) 0xff; frame[1] = (char) 0xfb; frame[2] = (char) 0x90;
            bytes.append (frame.getData(), frame.getSize());
        }

        const unsigned char tail[4] = { (unsigned char) (last >> 24), (unsigned char) (last >> 16), (unsigned char) (last >> 8), (unsigned char) last };
        bytes.append (tail, 4);
        // Bytes after the last header make the scan end because of that header and not because the
        // data ran out.
        juce::MemoryBlock rest (100, true);
        bytes.append (rest.getData(), rest.getSize());
        return bytes;
    };

    struct Scan { const char* name; int tag; juce::uint32 last; bool dropFirst; bool result; talmir::SeekTable table; };
    // All endings keep the frames found so far; the last header decides only the return value.
    // Dropping the first frame removes its entry without shifting the others, and a 200-byte tag
    // plus its 10-byte header moves each offset by 210.
    const Scan scans[] = {
        { "bit-rate index 0 without padding ends false", 0, 0xfffb0000, false, false, { 0, 417, 834 } },
        { "index 15 with padding ends true", 0, 0xfffbf200, false, true, { 0, 417, 834 } },
        { "index 15 with padding, first dropped", 0, 0xfffbf200, true, true, { 417, 834 } },
        { "an ID3v2 tag before the first frame", 200, 0xfffbf200, false, true, { 210, 627, 1044 } },
    };

    for (const auto& c : scans)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = stream (c.tag, c.last);
        juce::MemoryInputStream in (bytes, false);
        talmir::SeekTable table { 99 };
        EXPECT_EQ (talmir::buildSeekTable (in, table, c.dropFirst), c.result);
        EXPECT_EQ (table, c.table);
    }

    // With dropFirst set and no frame found, there is no first entry to remove, and the table must
    // simply stay empty.
    juce::MemoryInputStream nothing ("no frames here", 14, false);
    talmir::SeekTable table;
    EXPECT_FALSE (talmir::buildSeekTable (nothing, table, true));
    EXPECT_TRUE (table.empty());
}

TEST (Mp3Reader, BadStreamsGiveNoReader)
{
    LAMEEncoderAudioFormat format;

    // An ID3 tag that claims 256 MiB, then nothing: no reader, no allocation of the claimed size.
    const unsigned char hugeTag[12] = { 'I', 'D', '3', 4, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f, 0, 0 };
    // Four size bytes of 0x7f claim 268435455 bytes, but the stream holds 12.
    EXPECT_EQ (format.createReaderFor (new juce::MemoryInputStream (hugeTag, sizeof (hugeTag), false), true), nullptr);

    juce::MemoryInputStream text ("not an mp3 at all", 17, false);
    EXPECT_EQ (format.createReaderFor (&text, false), nullptr);   // the caller keeps its stream
    // Using the stream after the refused open shows that passing `false` left it alive; it sits on
    // the stack and must not be deleted.
    EXPECT_EQ (text.getTotalLength(), 17);
}
