/*
 * Checks how an export reads markers, time stamps and texts from its source files and carries them
 * over. The helpers write short silent WAV files with chosen metadata, so the expected numbers
 * follow from lengths and offsets alone. Marker tests lay sources end to end on one timeline; the
 * time stamp tests shift broadcast and iXML times by the trim start. The last test damages the
 * bytes of a finished file and expects its metadata to be refused.
 */
#include "AudioTestFiles.h"

#include <session/ExportMetadata.h>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Builds the flat keys in which JUCE's WAV format keeps cue points: Cue0Identifier, Cue0Offset and
// so on. Numbering of the keys starts at 0, while Order starts at 1 because i has been raised by
// then.
juce::StringPairArray cueMetadata (std::initializer_list<std::pair<juce::uint32, juce::uint32>> cues)   // (identifier, offset)
{
    juce::StringPairArray m;
    m.set ("NumCuePoints", juce::String ((int) cues.size()));
    int i = 0;
    for (const auto& [id, offset] : cues)
    {
        const auto prefix = "Cue" + juce::String (i++);
        m.set (prefix + "Identifier", juce::String (id));
        m.set (prefix + "Order", juce::String (i));
        m.set (prefix + "ChunkID", juce::String (0x61746164));
        m.set (prefix + "ChunkStart", "0");
        m.set (prefix + "BlockStart", "0");
        m.set (prefix + "Offset", juce::String (offset));
    }
    return m;
}

// Writes mono 16-bit silence as WAV whatever the extension says, so c.txt below is refused for its
// name and not for its content. The writer takes over the stream and is destroyed on return, which
// completes the header before the caller opens the file.
juce::File writeSource (const juce::File& file, int length, const juce::StringPairArray& metadata, double rate = 48000)
{
    juce::AudioBuffer<float> silence (1, length);
    silence.clear();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), rate, 1, 16, metadata, 0));
    writer->writeFromAudioSampleBuffer (silence, 0, length);
    return file;
}

// The 64-bit values are split into a high and a low half of 32 bits: a reference of 2^32 + 7 is
// written as 1 and 7.
juce::String ixml (bool withLo, juce::uint64 timestamp, juce::uint64 reference)
{
    juce::String text = "<?xml version=\"1.0\"?><BWFXML><SPEED><TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>"
                      + juce::String ((juce::uint32) (timestamp >> 32)) + "</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>";
    if (withLo)
        text << "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>" << juce::String ((juce::uint32) timestamp) << "</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>";
    text << "</SPEED><BEXT><BWF_TIME_REFERENCE_HIGH>" << juce::String ((juce::uint32) (reference >> 32))
         << "</BWF_TIME_REFERENCE_HIGH><BWF_TIME_REFERENCE_LOW>" << juce::String ((juce::uint32) reference)
         << "</BWF_TIME_REFERENCE_LOW></BEXT></BWFXML>";
    return text;
}
} // namespace

TEST (ExportMetadata, LabelsAreNumbersCutToSevenCharacters)
{
    struct Case { std::size_t index; const char* text; };
    // The number is index + 1, with at least two digits and followed by four spaces, then cut to
    // seven characters. 1000 loses one space, and 10000000 loses its last digit.
    for (const auto& c : { Case { 0, "01    " }, Case { 1, "02    " }, Case { 99, "100    " }, Case { 999, "1000   " }, Case { 9999999, "1000000" } })
    {
        char label[8];
        makeMarkerLabel (c.index, label);
        EXPECT_EQ (std::string (label), c.text) << c.index;
        // The array starts uninitialised, so the last byte must be written even when the text is
        // only six characters long.
        EXPECT_EQ (label[7], 0);
    }
}

TEST (ExportMetadata, MarkersOfSourcesPlayedEndToEnd)
{
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto a = writeSource (folder.file ("a.wav"), 480000, cueMetadata ({ { 0, 1000 } }));
    const auto b = writeSource (folder.file ("b.WAV"), 480000, cueMetadata ({ { 0, 1000 }, { 2147483648u, 2000 } }));
    const auto text = writeSource (folder.file ("c.txt"), 1000, cueMetadata ({ { 0, 5 } }));

    MarkerList list;
    readExportMarkers ({ a.getFullPathName(), b.getFullPathName() }, list, formats);
    ASSERT_EQ (list.markers.size(), 3u);
    EXPECT_EQ (list.resolution, 48000.0);
    EXPECT_EQ (list.markers[0].time, 1000.0);
    // The second source starts where the first ends: 480000 + 1000.
    EXPECT_EQ (list.markers[1].time, 481000.0);
    EXPECT_EQ (list.markers[2].time, 482000.0);
    EXPECT_EQ (list.markers[1].set, 0);
    EXPECT_EQ (list.markers[2].set, 1) << "an identifier of 2^31 is negative as an int: a dropout";
    ASSERT_EQ (list.ranges.size(), 1u);

    // Reading stops at a file that is not a WAV-type file; what was read stays, no ranges.
    readExportMarkers ({ a.getFullPathName(), text.getFullPathName(), b.getFullPathName() }, list, formats);
    // The list came in with three markers, so a count of one also shows that reading starts
    // afresh. The last file is never reached.
    EXPECT_EQ (list.markers.size(), 1u);
    EXPECT_TRUE (list.ranges.empty());

    // The console's files carry their dropouts in labels.
    auto labelled = cueMetadata ({ { 0, 10 }, { 1, 20 } });
    // Labels find their cue by identifier. Both identifiers are small here, so it is the text
    // DROPOUT alone that puts cue 0 into set 1.
    labelled.set ("NumCueLabels", "2");
    labelled.set ("CueLabel0Identifier", "0");
    labelled.set ("CueLabel0Text", "DROPOUT");
    labelled.set ("CueLabel1Identifier", "1");
    labelled.set ("CueLabel1Text", "Marker");
    for (const char* name : { "d.UGG", "e.ugg", "f.EGG", "g.egg" })
    {
        SCOPED_TRACE (name);
        const auto file = writeSource (folder.file (name), 100, labelled);
        readExportMarkers ({ file.getFullPathName() }, list, formats);
        if (juce::String (name) == "g.egg")
        {
            EXPECT_TRUE (list.markers.empty()) << "only \".EGG\" exactly";
            continue;
        }
        ASSERT_EQ (list.markers.size(), 2u);
        EXPECT_EQ (list.markers[0].set, 1);
        EXPECT_EQ (list.markers[1].set, 0);
    }
}

TEST (ExportMetadata, ConstantDropCuesFillOnlyTheSecondMarker)
{
    TemporaryFolder folder;
    const auto file = writeSource (folder.file ("a.wav"), 10000, {}, 24000);
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    // Set on the open reader and not in the file, so the test controls exactly which keys are
    // seen.
    reader->metadataValues = cueMetadata ({ { 0, 100 }, { 1, 5000 }, { 2, 7000 } });
    reader->metadataValues.set ("ConstantDropCues", "1");

    MarkerList list;
    list.resolution = 48000;
    std::int64_t offset = 0;
    readMarkersFromReader (*reader, list, offset, false);

    ASSERT_EQ (list.markers.size(), 3u);
    EXPECT_TRUE (list.wholeTake);
    EXPECT_EQ (list.markers[0].time, 0.0);
    EXPECT_EQ (list.markers[0].set, 0);
    // 5000 samples at 24000 become 10000 at 48000. The markers before and after it are present but
    // stay at time 0.
    EXPECT_EQ (list.markers[1].time, 10000.0) << "scaled from 24000 to the list's 48000";
    EXPECT_EQ (list.markers[1].set, 1);
    EXPECT_EQ (list.markers[2].time, 0.0);
    // Grows by the length of the file in its own samples, without scaling to the list's rate.
    EXPECT_EQ (offset, 10000);

    // A claimed count beyond what the file holds adds no markers it cannot have.
    reader->metadataValues.set ("NumCuePoints", "2000000000");
    reader->metadataValues.remove ("ConstantDropCues");
    readMarkersFromReader (*reader, list, offset, false);
    // Only three cues have keys, so a loop that trusted the claimed two thousand million would
    // show here.
    EXPECT_LT (list.markers.size(), 100u);
}

TEST (ExportMetadata, IXMLTimestampsAndTheTrimShift)
{
    // Samples in a day at 48000: 4147200000. That is beyond a signed 32-bit int, hence the
    // unsigned 64-bit literal.
    const juce::uint64 day = 48000ull * 86400;

    struct Case { const char* label; juce::String text; bool reads; };
    // The deep case opens 5000 nested elements and closes none; it has to be refused without
    // exhausting the stack.
    for (const auto& c : { Case { "complete", ixml (true, 5, (1ull << 32) + 7), true }, Case { "without LO", ixml (false, 5, 7), false },
                           Case { "not iXML", "<OTHER/>", false }, Case { "not XML", "<<<", false },
                           Case { "deep", juce::String::repeatedString ("<a>", 5000), false } })
    {
        SCOPED_TRACE (c.label);
        std::uint64_t ts = 0, tr = 0;
        EXPECT_EQ (readIXMLTimestamps (c.text, ts, tr), c.reads);
        if (c.reads)
        {
            EXPECT_EQ (ts, 5u);
            EXPECT_EQ (tr, (1ull << 32) + 7);
        }
        auto copy = c.text;
        // The text without LO is left out because it is an iXML document, and the check is about
        // texts that are not.
        if (! c.reads && juce::String (c.label) != "without LO")
        {
            writeIXMLTimestamps (copy, 1, 2);
            EXPECT_EQ (copy, c.text) << "left as it is";
        }
    }

    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (bool withLo : { true, false })
    {
        SCOPED_TRACE (withLo ? "with LO" : "without LO");
        auto meta = juce::WavAudioFormat::createBWAVMetadata ("desc", "me", "ref", juce::Time (2020, 1, 2, 3, 4), (juce::int64) day - 100, "A=PCM");
        const auto file = writeSource (folder.file (withLo ? "lo.wav" : "nolo.wav"), 1000, meta);
        const auto source = ixml (withLo, day - 10, 3);
        ASSERT_TRUE (writeIXMLChunk (file.getFullPathName(), source));

        juce::StringPairArray out;
        // A trim start of 1000 moves the time by 48000 samples at 48000, so it counts in
        // milliseconds. The source has only 1000 samples, yet the shift is not limited by its
        // length.
        shiftExportMetadata (out, file.getFullPathName(), 1000u, {}, 48000, formats);
        EXPECT_EQ (out["bwav time reference"], "47900") << "shifted by 48000, wrapped at a day";
        EXPECT_EQ (out["bwav description"], "desc");

        std::uint64_t ts = 0, tr = 0;
        if (withLo)
        {
            ASSERT_TRUE (readIXMLTimestamps (out["IXML"], ts, tr));
            // day - 10 + 48000 passes midnight and leaves 47990. The reference of 3 simply becomes
            // 48003.
            EXPECT_EQ (ts, 47990u);
            EXPECT_EQ (tr, 48003u);
            EXPECT_TRUE (out["IXML"].startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        }
        else
        {
            // An incomplete iXML is carried over unchanged, while the broadcast time checked above
            // is shifted all the same.
            EXPECT_EQ (out["IXML"], source) << "not shifted";
        }

        // No trim, or a trim start equal to its end: nothing moves.
        out.clear();
        shiftExportMetadata (out, file.getFullPathName(), 500u, 500u, 48000, formats);
        EXPECT_EQ (out["bwav time reference"], juce::String ((juce::int64) day - 100));
    }
}

// A source's texts become strings that the export converts and writes again: any that is not strict
// UTF-8 makes the source's metadata unreadable, as a damaged chunk does.
TEST (ExportMetadata, SourceTextsThatAreNotStrictUtf8AreRefused)
{
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    /** The file with the first "@MARK@" in its bytes replaced by six others. */
    const auto patched = [] (const juce::File& file, const std::string& six) {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
        const auto at = text.find ("@MARK@");
        // EXPECT is used because ASSERT can't return from a lambda that yields a value. The test
        // goes on after a failure, so the replacement needs its own guard.
        EXPECT_NE (at, std::string::npos);
        if (at != std::string::npos)
            text.replace (at, 6, six);
        EXPECT_TRUE (file.replaceWithData (text.data(), text.size()));
        return file;
    };

    struct Case
    {
        const char* label;
        bool inIXML;       // the mark stands in the iXML chunk, else in the broadcast description
        std::string six;
        bool reads;
    };
    // The literal with the overlong slash is split after \xaf, as the b and c that follow would
    // otherwise be read as further hex digits.
    const Case cases[] = {
        { "plain text in the description", false, "plain.", true },
        { "two-byte forms in the description", false, "\xc3\xa9\xc3\xa9\xc3\xa9", true },
        { "an overlong slash in the description", false, "a\xe0\x80\xaf" "bc", false },
        { "a surrogate in the description", false, "\xed\xa0\x80xyz", false },
        { "a lone continuation byte in the description", false, "abcde\x80", false },
        { "plain text in the iXML", true, "plain.", true },
        { "an overlong slash in the iXML", true, "..\xc0\xaf.." , false },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto meta = juce::WavAudioFormat::createBWAVMetadata (c.inIXML ? "desc" : "@MARK@ desc", "me", "ref",
                                                              juce::Time (2020, 1, 2, 3, 4), 100, "A=PCM");
        const auto file = writeSource (folder.file ("s" + juce::String (n++) + ".wav"), 1000, meta);
        if (c.inIXML)
        {
            ASSERT_TRUE (writeIXMLChunk (file.getFullPathName(), "<BWFXML><NOTE>@MARK@</NOTE></BWFXML>"));
        }
        patched (file, c.six);

        // Damaged text in the iXML already fails this check. Damaged text in the description
        // passes it and is refused only when the metadata is read.
        EXPECT_EQ (isWaveSafeForFrameworkReader (file), c.reads || ! c.inIXML);
        juce::StringPairArray out;
        EXPECT_EQ (readSourceMetadata (file.getFullPathName(), out, formats), c.reads);
        // A refusal must leave nothing behind in out, not even the texts that were sound.
        EXPECT_EQ (out.size() > 0, c.reads);
    }
}
