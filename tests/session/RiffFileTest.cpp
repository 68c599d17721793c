/*
 * Exercises reading and writing of RIFF and WAVE files at chunk level, then the appending of
 * markers to files made by other tools. RiffBytes builds small files byte by byte, so that offsets
 * and sizes can be worked out by hand. CRiffFile is opened, reads its header and then moves
 * through chunks with findChunk, descend and ascend, while write mode uses reopen in place of
 * readHeader. The written results are checked from outside with a walker script, ffprobe,
 * mediainfo and JUCE's own reader.
 */
#include "AudioTestFiles.h"

#include <session/CWaveFile.h>
#include <session/ExportMetadata.h>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
/** Little-endian RIFF bytes built by hand, so a test states exactly what is in the file. */
struct RiffBytes
{
    juce::MemoryBlock bytes;

    // Exactly four characters are copied and no terminator, so t must hold at least four.
    RiffBytes& tag (const char* t) { bytes.append (t, 4); return *this; }
    RiffBytes& u32 (juce::uint32 v) { const auto le = juce::ByteOrder::swapIfBigEndian (v); bytes.append (&le, 4); return *this; }
    RiffBytes& u64 (juce::uint64 v) { const auto le = juce::ByteOrder::swapIfBigEndian (v); bytes.append (&le, 8); return *this; }
    RiffBytes& u16 (juce::uint16 v) { const auto le = juce::ByteOrder::swapIfBigEndian (v); bytes.append (&le, 2); return *this; }
    RiffBytes& raw (const char* p, size_t n) { bytes.append (p, n); return *this; }
    RiffBytes& zeros (size_t n) { juce::MemoryBlock z (n, true); bytes.append (z.getData(), n); return *this; }
    // The size field holds n without the pad byte: for n = 5 it says 5 while six zero bytes
    // follow, which keeps the next chunk on an even offset.
    RiffBytes& chunk (const char* t, size_t n) { tag (t).u32 ((juce::uint32) n); return zeros (n + (n & 1)); }

    /** A PCM "fmt " chunk of 16 bytes. */
    RiffBytes& fmt (juce::uint32 rate, juce::uint16 formatTag = 1)
    {
        // The layout is one channel of 16 bits, giving 2 bytes per frame and rate * 2 bytes per
        // second. With its 8-byte header the chunk takes 24 bytes, a figure the size sums below
        // rely on.
        return tag ("fmt ").u32 (16).u16 (formatTag).u16 (1).u32 (rate).u32 (rate * 2).u16 (2).u16 (16);
    }

    juce::File write (const juce::File& file)
    {
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
};

// Reads the whole file again on each call, so it sees what is on disk now. The offset plus 4 must
// not exceed the file's length.
juce::uint32 read32At (const juce::File& file, juce::int64 offset)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    juce::uint32 v = 0;
    std::memcpy (&v, static_cast<const char*> (data.getData()) + offset, 4);
    return juce::ByteOrder::swapIfBigEndian (v);
}

// Returns the script's output, with lines such as "chunk note 1000 5" that the tests search for. A
// failing script is reported here, but the caller still continues with the output.
juce::String walk (const juce::File& file)
{
    const auto result = runTool ({ "/usr/bin/python3", MIXORA_SESSION_TEST_DIR "/riff_walk.py", file.getFullPathName() });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return result.output;
}
} // namespace

TEST (RiffFile, OpeningFollowsTheModeAndRefusesMissingPathsAndFolders)
{
    TemporaryFolder folder;
    const auto file = RiffBytes().tag ("RIFF").u32 (4).tag ("WAVE").write (folder.file ("a.wav"));

    struct Case { const char* mode; bool writes; };
    // Of these modes, those with a "w" open for writing, and "a" behaves like a read mode.
    for (const auto& c : { Case { "w", true }, Case { "w+", true }, Case { "wb", true }, Case { "rb", false },
                           Case { "r", false }, Case { "a", false } })
    {
        SCOPED_TRACE (c.mode);
        CFile f;
        EXPECT_EQ (f.open (file.getFullPathName().toStdString(), c.mode), CFile::ok);
        EXPECT_EQ (f.isWriteMode(), c.writes);
        char byte = 'x';
        EXPECT_EQ (f.write (&byte, 1) == CFile::ok, c.writes);
        EXPECT_EQ (f.read (&byte, 1) == CFile::ok, ! c.writes);
        // The file has 12 bytes. Write mode keeps them and adds one, ending at 13, while read mode
        // starts at 0 and has read one byte.
        EXPECT_EQ (f.tell(), c.writes ? 13 : 1) << "write mode appends at the end";
        f.close();
        // Restores the 12 bytes, since a write mode has made the file longer and the next case
        // expects 13 again. The length is given explicitly because the data contains zero bytes.
        file.replaceWithData ("RIFF\4\0\0\0WAVE", 12);

        CFile missing;
        // A missing file is refused in the write modes too, so opening does not create one.
        EXPECT_EQ (missing.open (folder.file ("none.wav").getFullPathName().toStdString(), c.mode), CFile::noStream);
        EXPECT_EQ (missing.open (folder.get().getFullPathName().toStdString(), c.mode), CFile::noStream);
        EXPECT_EQ (missing.open ("", c.mode), CFile::noStream);
        EXPECT_EQ (missing.read (&byte, 1), CFile::noStream);
    }
}

TEST (RiffFile, ChunkWalkCases)
{
    TemporaryFolder folder;

    {
        SCOPED_TRACE ("fmt before data is found after data was passed (second pass from 12)");
        auto file = RiffBytes().tag ("RIFF").u32 (4 + 24 + 8 + 10).tag ("WAVE").fmt (44100).chunk ("data", 10).write (folder.file ("a.wav"));
        CRiffFile riff;
        ASSERT_EQ (riff.open (file.getFullPathName().toStdString(), "rb"), CFile::ok);
        ASSERT_EQ (riff.readHeader(), CFile::ok);
        // "data" starts at 12 + 24 = 36, beyond "fmt ", so the search for "fmt " that follows can
        // succeed only by going back to the first chunk.
        ASSERT_TRUE (riff.findChunk (CRiffFile::fourcc ("data")));
        riff.ascend();
        ASSERT_TRUE (riff.findChunk (CRiffFile::fourcc ("fmt ")));
        EXPECT_EQ (riff.innermost()->start, 12);
    }
    {
        SCOPED_TRACE ("a fourcc with punctuation stops the walk");
        // A well-formed "fmt " chunk does follow at 12 + 8 + 4 = 24, so the failed search is due
        // to the '#' in the name before it.
        auto file = RiffBytes().tag ("RIFF").u32 (100).tag ("WAVE").chunk ("ju#k", 4).fmt (8000).write (folder.file ("b.wav"));
        CRiffFile riff;
        riff.open (file.getFullPathName().toStdString(), "rb");
        riff.readHeader();
        EXPECT_FALSE (riff.findChunk (CRiffFile::fourcc ("fmt ")));
    }
    {
        SCOPED_TRACE ("the last sub-chunk of a LIST ends exactly at the LIST's end, its data is bounded by it");
        // The second label's body is 5 bytes (id 1 and "X") and one pad byte, which the LIST's size includes.
        auto file = RiffBytes().tag ("RIFF").u32 (4 + 8 + 38).tag ("WAVE")
                        .tag ("LIST").u32 (38).tag ("adtl")
                        .tag ("labl").u32 (12).u32 (0).tag ("01  ").zeros (4)
                        .tag ("labl").u32 (5).u32 (1).raw ("X", 2)
                        .write (folder.file ("c.wav"));

        CRiffFile riff;
        riff.open (file.getFullPathName().toStdString(), "rb");
        riff.readHeader();
        ASSERT_TRUE (riff.findChunk (CRiffFile::fourcc ("LIST")));
        EXPECT_EQ (riff.tell(), 24) << "a LIST's data starts after its type";
        ASSERT_TRUE (riff.descend());
        // Leaving the first label moves on to its sibling at 24 + 20 = 44, which the next descend
        // enters.
        riff.ascend();
        ASSERT_TRUE (riff.descend()) << "the last sub-chunk is inside its parent";
        char body[6] {};
        // The refused read consumes nothing: the 5-byte read after it still gets the body from its
        // start, with 'X' at index 4.
        EXPECT_EQ (riff.readChunkData (6, body), CFile::pastChunkEnd);
        EXPECT_EQ (riff.readChunkData (5, body), CFile::ok);
        EXPECT_EQ (body[4], 'X');
        riff.ascend();
        EXPECT_FALSE (riff.descend()) << "nothing follows inside the list";
    }
    {
        SCOPED_TRACE ("a sub-chunk claiming more than its parent holds is refused");
        // The LIST's 16 bytes are the type, the label's header and 4 bytes of body, far less than
        // the label claims.
        auto file = RiffBytes().tag ("RIFF").u32 (40).tag ("WAVE").tag ("LIST").u32 (16).tag ("adtl").tag ("labl").u32 (0x7fffffff).zeros (4)
                        .write (folder.file ("d.wav"));
        CRiffFile riff;
        riff.open (file.getFullPathName().toStdString(), "rb");
        riff.readHeader();
        ASSERT_TRUE (riff.findChunk (CRiffFile::fourcc ("LIST")));
        EXPECT_FALSE (riff.descend());
        // 100 bytes are more than the LIST's 16, so the request is refused although there is no
        // buffer to fill.
        EXPECT_EQ (riff.readChunkData (100, nullptr), CFile::pastChunkEnd);
    }
    {
        SCOPED_TRACE ("a 40-byte extensible fmt reports its sub-format");
        // The outer tag 0xfffe marks the extensible form. The real format is the 3 that opens the
        // 16-byte sub-format, and that is the value expected back.
        auto file = RiffBytes().tag ("RIFF").u32 (4 + 48).tag ("WAVE").tag ("fmt ").u32 (40).u16 (0xfffe).u16 (2).u32 (96000)
                        .u32 (96000 * 8).u16 (8).u16 (32).u16 (22).u16 (32).u32 (3).u16 (3).zeros (14).write (folder.file ("e.wav"));
        CWaveFile wave (file.getFullPathName());
        EXPECT_EQ (wave.getFormatTag(), 3);
        EXPECT_EQ (wave.getSampleRate(), 96000u);
        EXPECT_TRUE (wave.hasSize());
    }
    {
        SCOPED_TRACE ("no RIFF header");
        auto file = RiffBytes().tag ("RIFX").u32 (4).tag ("WAVE").write (folder.file ("f.wav"));
        CRiffFile riff;
        riff.open (file.getFullPathName().toStdString(), "rb");
        EXPECT_EQ (riff.readHeader(), CFile::notRiff);
        EXPECT_EQ (riff.seekToChunkData(), CFile::noChunk);
        EXPECT_EQ (CWaveFile (file.getFullPathName()).getSampleRate(), 0u);
    }
}

TEST (RiffFile, WritingPadsOddChunksAndFixesTheRiffSize)
{
    TemporaryFolder folder;
    // The parts add up to 12 + 24 + 8 + 956 = 1000 bytes, but the RIFF size is left at 4, so a
    // corrected value can be told from the original one.
    auto file = RiffBytes().tag ("RIFF").u32 (4).tag ("WAVE").fmt (8000).chunk ("data", 1000 - 44).write (folder.file ("a.wav"));
    ASSERT_EQ (file.getSize(), 1000);

    CRiffFile riff;
    ASSERT_EQ (riff.open (file.getFullPathName().toStdString(), "wb"), CFile::ok);
    EXPECT_EQ (riff.readHeader(), CFile::wrongMode);
    ASSERT_EQ (riff.reopen(), CFile::ok);
    riff.close();
    // Reopening and closing without writing a chunk is enough to correct the size to 1000 - 8 =
    // 992.
    EXPECT_EQ (read32At (file, 4), 992u);

    riff.open (file.getFullPathName().toStdString(), "wb");
    riff.reopen();
    // No length is passed here, so the chunk's size can be filled in only once its data has been
    // written.
    riff.writeChunkHeader (CRiffFile::fourcc ("note"));
    riff.write ("hello", 5);
    riff.ascend();
    riff.close();

    // The new chunk adds an 8-byte header, 5 bytes of text and 1 pad byte. Its size field, at
    // 1004, still says 5, while the RIFF size counts the pad: 1014 - 8 = 1006.
    EXPECT_EQ (file.getSize(), 1000 + 8 + 6);
    EXPECT_EQ (read32At (file, 1004), 5u);
    EXPECT_EQ (read32At (file, 4), 1006u);
    EXPECT_TRUE (walk (file).contains ("chunk note 1000 5"));
}

TEST (RiffFile, MarkersAppendedToToolWrittenFilesStayReadable)
{
    TemporaryFolder folder;
    const auto sox = folder.file ("sox.wav");
    const auto rf64 = folder.file ("rf64.wav");
    ASSERT_EQ (runTool ({ "sox", "-n", "-r", "44100", "-b", "24", "-c", "2", sox.getFullPathName(), "synth", "1", "sine", "440" }).exitCode, 0);
    // Forces the 64-bit form, which a one-second file would not need. ffmpeg writes 16-bit samples
    // here by default, although the source has 24.
    ASSERT_EQ (runTool ({ "ffmpeg", "-v", "error", "-y", "-i", sox.getFullPathName(), "-rf64", "always", rf64.getFullPathName() }).exitCode, 0);

    // Taken before the markers are written, so that the data size can be compared afterwards.
    const auto dataBefore = walk (rf64).fromFirstOccurrenceOf ("ds64 ", false, false).upToFirstOccurrenceOf ("\n", false, false);

    MarkerList list;
    list.resolution = 48000;
    // Positions count in units of list.resolution: 48000 is one second and becomes frame 44100 in
    // these files, and 96000 becomes 88200. The second marker lies past the end of the one-second
    // audio and is still written.
    list.markers = { { 0, 0, 48000.0 }, { 0, 0, 96000.0 } };

    for (const auto& file : { sox, rf64 })
    {
        SCOPED_TRACE (file.getFileName());
        ASSERT_TRUE (writeMarkersToWave (file.getFullPathName(), list));

        const auto lines = walk (file);
        EXPECT_TRUE (lines.contains ("cue 0 44100 44100")) << lines;
        EXPECT_TRUE (lines.contains ("cue 1 88200 88200"));
        EXPECT_TRUE (lines.contains ("labl 0 b'01    \\x00\\x00'"));
        EXPECT_TRUE (lines.contains ("labl 1 b'02    \\x00\\x00'")) << "the LIST's last label reads back";

        const auto probe = runTool ({ "ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,duration_ts", "-of", "csv=p=0", file.getFullPathName() });
        EXPECT_EQ (probe.exitCode, 0);
        // The duration stays at 44100 frames, so the appended chunks are not taken for audio.
        EXPECT_EQ (probe.output.trim(), "44100,44100") << probe.output;
        const auto info = runTool ({ "mediainfo", "--Inform=Audio;%SamplingRate%,%Duration%", file.getFullPathName() });
        EXPECT_EQ (info.output.trim(), "44100,1000");

        // The reader owns the stream, and the flag has the stream deleted even if no reader can be
        // created.
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->metadataValues.getValue ("NumCuePoints", ""), "2");
        EXPECT_EQ (reader->metadataValues.getValue ("CueLabel1Text", ""), "02    ");
    }

    // The 64-bit sizes: the RIFF size follows the new length, the data size stays.
    const auto lines = walk (rf64);
    // The first value is the RIFF size and the second the data size.
    const auto ds64 = juce::StringArray::fromTokens (lines.fromFirstOccurrenceOf ("ds64 ", false, false).upToFirstOccurrenceOf ("\n", false, false), " ", "");
    EXPECT_EQ (ds64[0].getLargeIntValue(), rf64.getSize() - 8);
    EXPECT_EQ (ds64[1], juce::StringArray::fromTokens (dataBefore, " ", "")[1]);
    EXPECT_EQ (ds64[1].getLargeIntValue(), 44100 * 4) << "16-bit stereo";
    // In RF64 the 32-bit field keeps this filler value, and the true size is the one in "ds64".
    EXPECT_EQ (read32At (rf64, 4), 0xffffffffu);
}
