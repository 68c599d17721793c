/*
 * Runs real exports on a background thread and checks the files they leave, using sox, ffmpeg and
 * ffprobe as independent judges. Each fixture test writes a source into a temporary folder,
 * describes the work as ExportJob records, starts the exporter and pumps the message loop until
 * exportFinished has delivered a final state. The tests cover loudness, trimming, metadata,
 * naming, cancelling and failed writes. Settings have to be set before startExport, and the list
 * of finished states cleared, because the waiting code takes its first entry as the result.
 */
#include "AudioTestFiles.h"

#include <session/AudioExporter.h>
#include <session/ExportMetadata.h>
#include <session/LAMEEncoderAudioFormat.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace testsupport;

namespace
{
// Owns everything an export needs. The exporter is built from the thread and the formats, so both
// are declared before it and outlive it.
class AudioExporterTest : public ::testing::Test
{
protected:
    AudioExporterTest()
    {
        // The manager takes ownership of both formats; the flag makes WAV the default one.
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new talmir::LAMEEncoderAudioFormat(), false);
        thread.startThread();
        // The handler only records the state; the tests wait for the list to become non-empty
        // while they run the message loop.
        finishedConnection = exporter.exportFinished.connect ([this] (AudioExporter::State s) { finished.push_back (s); });
    }

    // Stops the thread before the members are destroyed, so that no slice is still running while
    // the exporter goes away.
    ~AudioExporterTest() override { thread.stopThread (10000); }

    // With the default target of 0 no loudness is asked for; the copying test relies on this when
    // it expects no analysis state.
    static AudioExporter::ExportSettings wav (double rate, int bits, int target = 0)
    {
        AudioExporter::ExportSettings s;
        s.extension = ".wav";
        s.sampleRate = rate;
        s.bitDepth = bits;
        s.loudnessTarget = target;
        return s;
    }

    /** Runs one export to its end; the final state, or -1 when it did not end in time. */
    int run (const AudioExporter::ExportSettings& s, const std::vector<ExportJob>& jobs, int timeoutMs = 60000)
    {
        exporter.settings.set (s);
        finished.clear();
        statesSeen.clear();
        // -2 means the export was refused at the start, which keeps it apart from the -1 of a
        // timeout.
        if (! exporter.startExport (jobs))
            return -2;
        // The state is sampled each time the condition is evaluated, so a state that comes and
        // goes between two evaluations is not recorded.
        const bool ended = runMessageLoopUntil ([this] {
            statesSeen.addIfNotAlreadyThere ((int) exporter.getState());
            return ! finished.empty();
        }, timeoutMs);
        return ended ? (int) finished.front() : -1;
    }

    std::unique_ptr<juce::AudioFormatReader> open (const juce::String& path)
    {
        // createReaderFor hands over a raw pointer that the caller must delete, or null if no
        // registered format can read the file.
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (juce::File (path)));
    }

    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread { "Mixora background" };
    AudioExporter exporter { thread, formats };
    std::vector<AudioExporter::State> finished;
    juce::Array<int> statesSeen;
    // Declared after the list its handler writes to, so it disconnects before that list is
    // destroyed.
    sigslot::scoped_connection finishedConnection;
    TemporaryFolder folder;
};

double ebur128Value (const juce::String& output, const juce::String& label)
{
    // The filter prints running values before its final summary, so the search starts after the
    // last "Summary:". The number is then parsed up to its unit: "I: -20.1 LUFS" gives -20.1. A
    // label that is not found yields 0.
    const auto summary = output.fromLastOccurrenceOf ("Summary:", false, false);
    return summary.fromFirstOccurrenceOf (label, false, false).trim().getDoubleValue();
}

/** The lag (in samples, within +-maxLag) at which b best matches a. */
int bestLag (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int length, int maxLag)
{
    int best = 0;
    double bestValue = -1e300;
    // Correlates channel 0 of both buffers at every lag and keeps the largest sum; a positive
    // result means b is late. The caller must leave maxLag samples free on both sides of the
    // range: from 48000, length 4800 and maxLag 40 read b from 47960 to 52839. On a tie the lowest
    // lag wins.
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0;
        for (int i = from; i < from + length; ++i)
            sum += (double) a.getSample (0, i) * b.getSample (0, i + lag);
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}
} // namespace

// Compares presets with expected settings, then checks the quality index for each bitrate and the
// change signal.
TEST (ExportSettings, PresetsFillTheSettingsAndTheMp3Option)
{
    struct Case { const char* name; const char* extension; double rate; int bitrate; int bits; int target; int quality; };
    // Fields that do not apply are 0: the WAV rows have no bitrate and the MP3 rows no bit depth.
    const Case cases[] = { { "Spotify", ".wav", 48000, 0, 24, -14, 0 }, { "Himalaya", ".mp3", 48000, 256, 0, -14, 2 },
                           { "SoundCloud", ".wav", 48000, 0, 24, -14, 0 }, { "Libsyn", ".mp3", 44100, 192, 0, -16, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Found by name, so the order of the preset list does not matter; the assertion below
        // guards the dereference.
        const auto preset = std::find_if (exportPresets.begin(), exportPresets.end(), [&] (const ExportPreset& p) { return p.name == c.name; });
        ASSERT_NE (preset, exportPresets.end());
        const auto s = AudioExporter::ExportSettings::fromPreset (*preset);
        EXPECT_EQ (s.extension, c.extension);
        EXPECT_EQ (s.sampleRate, c.rate);
        EXPECT_EQ (s.mp3Bitrate, c.bitrate);
        EXPECT_EQ (s.bitDepth, c.bits);
        EXPECT_EQ (s.loudnessTarget, c.target);
        EXPECT_EQ (AudioExporter::mp3QualityIndex (s), c.quality);
    }

    AudioExporter::ExportSettings s;
    s.extension = ".mp3";
    for (const auto& [kbps, index] : { std::pair { 128, 0 }, std::pair { 192, 1 }, std::pair { 256, 2 }, std::pair { 320, 3 } })
    {
        s.mp3Bitrate = kbps;
        EXPECT_EQ (AudioExporter::mp3QualityIndex (s), index) << kbps;
    }

    // Settings are an observable: an equal record is not announced again.
    LocalProperty<AudioExporter::ExportSettings> observed;
    int changes = 0;
    observed.changed.connect ([&] (const AudioExporter::ExportSettings&) { ++changes; });
    // The first call differs from the default record and is announced; the second is equal and
    // stays silent, so the count ends at 1.
    observed.set (s);
    observed.set (s);
    EXPECT_EQ (changes, 1);
}

// Exports noise with a loudness target and measures loudness, peak, length, delay and gain of the
// result.
TEST_F (AudioExporterTest, NormalisesPinkNoiseToTheTargetWithoutLag)
{
    const auto noise = folder.file ("noise.wav");
    // Eight seconds of noise with its peak at -10 dBFS. The -D switch turns off dither.
    ASSERT_EQ (runTool ({ "sox", "-D", "-n", "-r", "48000", "-b", "24", "-c", "2", noise.getFullPathName(), "synth", "8", "pinknoise", "gain", "-n", "-10" }).exitCode, 0);

    // Plain noise needs no limiter at +4 dB; with a few peaks at -3 dBFS the gain lifts them over
    // -1 dBFS and the limiter engages. Its hold releases through the 32-sample delay before an
    // isolated peak leaves, so such a peak ends about 0.1 dB above the ceiling.
    struct Case { const char* label; bool peaks; double truePeakAtMost; };
    for (const auto& c : { Case { "plain", false, -1.0 }, Case { "with peaks", true, -0.8 } })
    {
        SCOPED_TRACE (c.label);
        auto source = readWhole (*open (noise.getFullPathName()));
        // 0.7071 is about -3 dBFS, so a gain of 4 dB would take these peaks to about +1 dBFS. They
        // sit in channel 0 only, at 50000, 98000 and so on, which leaves channel 1 and the first
        // second undisturbed for the gain check below.
        if (c.peaks)
            for (int i = 50000; i < source.getNumSamples(); i += 48000)
                source.setSample (0, i, 0.7071f);
        const auto input = folder.file (juce::String (c.label).replace (" ", "_") + ".wav");
        ASSERT_TRUE (writeWav (input, source, 48000, 24));

        const auto before = runTool ({ "ffmpeg", "-nostats", "-hide_banner", "-i", input.getFullPathName(), "-af", "ebur128=peak=true", "-f", "null", "-" });
        const double sourceLoudness = ebur128Value (before.output, "I:");
        // Confirms the starting point: from about -20 to the target of -16 is the gain of roughly
        // 4 dB that both cases depend on.
        ASSERT_NEAR (sourceLoudness, -20.0, 1.5);

        ExportJob job;
        job.sources.add (input.getFullPathName());
        job.target = folder.file (juce::String ("normalised ") + c.label + ".wav").getFullPathName();
        job.normalise = true;
        ASSERT_EQ (run (wav (48000, 24, -16), { job }), AudioExporter::Finished);
        EXPECT_TRUE (statesSeen.contains (AudioExporter::Analysing));
        EXPECT_EQ (exporter.progress.get(), 1.0);

        const auto out = exporter.getOutputPaths()[0];
        const auto after = runTool ({ "ffmpeg", "-nostats", "-hide_banner", "-i", out, "-af", "ebur128=peak=true", "-f", "null", "-" });
        EXPECT_NEAR (ebur128Value (after.output, "I:"), -16.0, 0.5) << after.output;
        EXPECT_LE (ebur128Value (after.output, "Peak:"), c.truePeakAtMost);

        const auto exported = readWhole (*open (out));
        // Equal length alone would not prove alignment, so the lag is checked as well. The
        // compared range, 48000 to 52799, includes the peak at 50000.
        ASSERT_EQ (exported.getNumSamples(), source.getNumSamples()) << "the limiter's delay is flushed";
        EXPECT_EQ (bestLag (source, exported, 48000, 4800, 40), 0);
        // Sample 30000 lies 20000 samples before the first peak, so the limiter should not be
        // acting there. A source at -20.3 should show a gain of 4.3 dB.
        const float gain = exported.getSample (1, 30000) / source.getSample (1, 30000);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (gain), -16.0 - sourceLoudness, 0.3) << "away from a peak the gain is plain";
    }
}

TEST_F (AudioExporterTest, FloatSourceAboveFullScaleIsBroughtDown)
{
    const auto hot = folder.file ("hot.wav");
    juce::AudioBuffer<float> sine (1, 48000);
    // An amplitude of 1.2589 is about +2 dBFS, which integer samples cannot hold; hence the 32-bit
    // source file.
    for (int i = 0; i < 48000; ++i)
        sine.setSample (0, i, 1.2589f * (float) std::sin (2 * juce::MathConstants<double>::pi * 440 * i / 48000));
    ASSERT_TRUE (writeWav (hot, sine, 48000, 32));

    ExportJob job;
    job.sources.add (hot.getFullPathName());
    job.target = folder.file ("tamed.wav").getFullPathName();
    ASSERT_EQ (run (wav (48000, 24), { job }), AudioExporter::Finished);

    const auto stats = runTool ({ "sox", exporter.getOutputPaths()[0], "-n", "stats" });
    const auto peak = stats.output.fromFirstOccurrenceOf ("Pk lev dB", false, false).trim().getDoubleValue();
    // The upper bound rules out a result over full scale, the lower one a result turned down much
    // further than needed.
    EXPECT_LE (peak, 0.0) << stats.output;
    EXPECT_GT (peak, -0.5);
}

// Trims a take from 2 s to 7 s and compares samples, markers and time stamps with values worked
// out by hand.
TEST_F (AudioExporterTest, CopyingTrimsExactlyAndShiftsMarkersAndMetadata)
{
    const auto source = folder.file ("take.wav");
    auto meta = juce::WavAudioFormat::createBWAVMetadata ("take", "Mixora", "", juce::Time (2024, 5, 6, 7, 8), 1000, "");
    meta.set ("NumCuePoints", "2");
    // The trim starts at 2 s, which is sample 96000 at 48 kHz, so the first marker lies before it
    // and the second after it.
    for (const auto& [i, offset] : { std::pair { 0, 50000 }, std::pair { 1, 100000 } })
    {
        const auto p = "Cue" + juce::String (i);
        meta.set (p + "Identifier", juce::String (i));
        meta.set (p + "Order", juce::String (i));
        meta.set (p + "ChunkID", juce::String (0x61746164));
        meta.set (p + "ChunkStart", "0");
        meta.set (p + "BlockStart", "0");
        meta.set (p + "Offset", juce::String (offset));
    }
    juce::WavAudioFormat wavFormat;
    ASSERT_TRUE (writeThroughFormat (wavFormat, source, 48000, 2, 8.0, 0, meta));
    const juce::String ixml = "<BWFXML><SPEED><TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>0</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>"
                              "<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>10</TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO></SPEED><BEXT>"
                              "<BWF_TIME_REFERENCE_HIGH>0</BWF_TIME_REFERENCE_HIGH><BWF_TIME_REFERENCE_LOW>1000</BWF_TIME_REFERENCE_LOW></BEXT></BWFXML>";
    // Added once the audio file is complete. Its two time stamps, 10 and 1000, differ so that the
    // check can tell them apart.
    ASSERT_TRUE (writeIXMLChunk (source.getFullPathName(), ixml));

    ExportJob job;
    job.sources.add (source.getFullPathName());
    job.target = folder.file ("trimmed.wav").getFullPathName();
    // Start and end are in milliseconds: 2000 to 7000 keeps 5 s, or 240000 samples.
    job.start = 2000;
    job.end = 7000;
    job.carryMetadata = true;
    ASSERT_EQ (run (wav (48000, 32), { job }), AudioExporter::Finished);
    EXPECT_TRUE (statesSeen.contains (AudioExporter::Copying));
    // Without a loudness target there is nothing to measure, so the export should go straight to
    // copying.
    EXPECT_FALSE (statesSeen.contains (AudioExporter::Analysing));

    const auto reference = folder.file ("reference.wav");
    // The trim arguments of sox are a start and a length, so 2 and 5 cover the same range as 2000
    // to 7000 above.
    ASSERT_EQ (runTool ({ "sox", source.getFullPathName(), reference.getFullPathName(), "trim", "2", "5" }).exitCode, 0);
    const auto expected = readWhole (*open (reference.getFullPathName()));
    auto reader = open (exporter.getOutputPaths()[0]);
    ASSERT_NE (reader, nullptr);
    EXPECT_TRUE (reader->usesFloatingPointData);
    const auto exported = readWhole (*reader);
    // Both lengths are asserted first, since the loop below reads 240000 samples from each buffer.
    ASSERT_EQ (exported.getNumSamples(), 240000);
    ASSERT_EQ (expected.getNumSamples(), 240000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 240000; ++i)
            ASSERT_EQ (exported.getSample (c, i), expected.getSample (c, i)) << c << " " << i;

    EXPECT_EQ (reader->metadataValues["NumCuePoints"], "1") << "the marker before the trim start is dropped";
    // 100000 - 96000 = 4000, and the surviving marker is renumbered from 1 to 0.
    EXPECT_EQ (reader->metadataValues["Cue0Offset"], "4000");
    // The time reference moves with the trim: 1000 + 96000 = 97000.
    EXPECT_EQ (reader->metadataValues["bwav time reference"], "97000");
    EXPECT_EQ (reader->metadataValues["bwav description"], "take");

    juce::StringPairArray carried;
    ASSERT_TRUE (readSourceMetadata (exporter.getOutputPaths()[0], carried, formats));
    std::uint64_t ts = 0, tr = 0;
    ASSERT_TRUE (readIXMLTimestamps (carried["IXML"], ts, tr));
    // Both iXML stamps move by the same 96000 samples: 10 becomes 96010 and 1000 becomes 97000.
    EXPECT_EQ (ts, 96010u);
    EXPECT_EQ (tr, 97000u);
}

// Exports to MP3 where the wanted name is already taken, then checks the name, the stream and that
// no .tmk file is left beside it.
TEST_F (AudioExporterTest, Mp3AtTheChosenRateWithoutSidecarUnderAFreeName)
{
    const auto source = folder.file ("take.wav");
    juce::WavAudioFormat wavFormat;
    ASSERT_TRUE (writeThroughFormat (wavFormat, source, 48000, 2, 4.0, 0, {}, 0.3f));
    const auto existing = folder.file ("episode.mp3");
    // Occupies the name the export would use, with text that shows whether it was overwritten.
    existing.replaceWithText ("keep me");

    AudioExporter::ExportSettings s;
    s.extension = ".mp3";
    s.sampleRate = 44100;
    s.mp3Bitrate = 256;
    s.bitDepth = 0;
    ExportJob job;
    job.sources.add (source.getFullPathName());
    // The target ends in .wav while the settings ask for .mp3; the settings decide, so the name
    // that collides is episode.mp3.
    job.target = folder.file ("episode.wav").getFullPathName();
    ASSERT_EQ (run (s, { job }), AudioExporter::Finished);

    const juce::File out (exporter.getOutputPaths()[0]);
    EXPECT_EQ (out.getFileName(), "episode2.mp3");
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_FALSE (out.withFileExtension (".tmk").exists());
    const auto probe = runTool ({ "ffprobe", "-v", "error", "-show_entries", "stream=bit_rate,sample_rate", "-of", "csv=p=0", out.getFullPathName() });
    // ffprobe prints the fields in its own order, not in the order requested, so the sample rate
    // comes first.
    EXPECT_EQ (probe.output.trim(), "44100,256000") << probe.output;
}

// Cancels a running export, then provokes failures from a missing source, an output that cannot be
// opened, and a mix of good and bad jobs.
TEST_F (AudioExporterTest, CancelDeletesTheOutputsAndMissingSourcesFailAtOnce)
{
    const auto source = folder.file ("long.wav");
    juce::WavAudioFormat wavFormat;
    ASSERT_TRUE (writeThroughFormat (wavFormat, source, 48000, 2, 30.0, 0));

    ExportJob job;
    job.sources.add (source.getFullPathName());
    job.target = folder.file ("cancelled.wav").getFullPathName();
    // Does by hand what run does, because the test has to step in while the export is still going.
    exporter.settings.set (wav (44100, 24));
    finished.clear();
    ASSERT_TRUE (exporter.startExport ({ job }));
    EXPECT_FALSE (exporter.startExport ({ job })) << "one export at a time";
    // Waits for real progress, so that the cancel hits an export already at work rather than one
    // that has not begun.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return exporter.progress.get() > 0.0; }, 60000));
    exporter.cancel = true;
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! finished.empty(); }, 60000));
    // A cancelled export ends with Cancelling as its final state, and its progress still goes to
    // 1.
    EXPECT_EQ (finished.front(), AudioExporter::Cancelling);
    EXPECT_EQ (exporter.progress.get(), 1.0);
    EXPECT_FALSE (juce::File (exporter.getOutputPaths()[0]).exists());

    ExportJob missing;
    missing.sources.add (folder.file ("gone.wav").getFullPathName());
    missing.target = folder.file ("never.wav").getFullPathName();
    // Failed rather than -2 shows that startExport accepts the job and reports the missing source
    // through the signal.
    EXPECT_EQ (run (wav (48000, 24), { missing }, 30000), AudioExporter::Failed);

    ExportJob noWriter = job;
    // This source exists, so the only obstacle is the missing folder of the output.
    noWriter.target = folder.file ("no/such/folder/out.wav").getFullPathName();
    EXPECT_EQ (run (wav (48000, 24), { noWriter }, 30000), AudioExporter::Failed);

    // A failure removes the outputs the other jobs had opened, as a cancel does.
    ExportJob good = job;
    good.target = folder.file ("opened.wav").getFullPathName();
    // The good job comes first, so its output can already be open when the missing source is
    // found.
    EXPECT_EQ (run (wav (48000, 24), { good, missing }, 30000), AudioExporter::Failed);
    EXPECT_FALSE (folder.file ("opened.wav").exists());
    EXPECT_FALSE (folder.file ("never.wav").exists());
}

namespace
{
/** A file size limit for this process while it lives: writes past it fail (EFBIG) instead of ending
    the process. */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        // Ignored before the limit is set, since the default action of this signal ends the
        // process.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        // Only the soft limit is lowered. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without extra rights.
        const rlimit limit { bytes, previous.rlim_max };
        applied = setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    ~FileSizeLimit()
    {
        // Undone in reverse: the limit goes first, so the signal stays ignored for as long as the
        // limit holds.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
    // A constructor cannot use a fatal assertion, so the test checks this flag itself.
    bool applied = false;
};

/** Holds the time-slice thread inside its own slice until released: nothing else on the thread runs. */
struct ThreadHold final : juce::TimeSliceClient
{
    // Signals that the thread has arrived, then blocks it with no timeout until release is
    // signalled. Returning a negative number makes the thread drop this client, so it holds only
    // once.
    int useTimeSlice() override
    {
        held.signal();
        release.wait (-1);
        return -1;   // off the thread
    }

    juce::WaitableEvent held, release;
};
} // namespace

// An export whose writes fail reports Failed, never Finished, and leaves no partial file: a file size
// limit that the output reaches, and the output's folder removed after the export opened its file.
TEST_F (AudioExporterTest, AnExportThatCannotWriteFailsAndLeavesNoFile)
{
    const auto source = folder.file ("source.wav");
    juce::WavAudioFormat wavFormat;
    ASSERT_TRUE (writeThroughFormat (wavFormat, source, 48000, 2, 10.0, 0, {}, 0.3f));

    AudioExporter::ExportSettings mp3;
    mp3.extension = ".mp3";
    mp3.sampleRate = 48000;
    mp3.mp3Bitrate = 320;
    mp3.bitDepth = 0;

    struct Case { const char* what; AudioExporter::ExportSettings settings; bool limit; };
    // Covers both formats against both kinds of failure, since WAV and MP3 are written by
    // different encoders.
    const Case cases[] = { { "WAV under a size limit", wav (48000, 24), true }, { "MP3 under a size limit", mp3, true },
                           { "WAV into a removed folder", wav (44100, 16), false }, { "MP3 into a removed folder", mp3, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto outputs = folder.file ("out");
        // Created anew for each case, because the folder is removed at the end of every round and
        // in the middle of some.
        ASSERT_TRUE (outputs.createDirectory());
        ExportJob job;
        job.sources.add (source.getFullPathName());
        job.target = outputs.getChildFile ("episode.wav").getFullPathName();

        int result = -3;
        if (c.limit)
        {
            // Both outputs pass the limit part-way: 10 s x 48000 x 2 channels x 3 bytes is 2880000
            // bytes, and 320000 bit/s x 10 s / 8 is 400000. The limit applies to the whole
            // process, so it lives only in this block.
            const FileSizeLimit limit (100000);   // the WAV output is 2.9 MB, the MP3 400 kB
            ASSERT_TRUE (limit.applied);
            result = run (c.settings, { job });
        }
        else
        {
            // The thread is held before the export starts; the folder goes once the file is open.
            ThreadHold hold;
            thread.addTimeSliceClient (&hold);
            // Only after this wait is it certain that the thread is inside the hold and cannot run
            // a slice of the export.
            ASSERT_TRUE (hold.held.wait (10000));
            exporter.settings.set (c.settings);
            finished.clear();
            ASSERT_TRUE (exporter.startExport ({ job }));
            // The thread is still held, so the file can only have been opened by startExport
            // itself.
            ASSERT_TRUE (juce::File (exporter.getOutputPaths()[0]).existsAsFile());
            // On Linux an open file stays writable after its name is removed, so write errors
            // alone need not reveal this failure.
            ASSERT_TRUE (outputs.deleteRecursively());
            hold.release.signal();
            result = runMessageLoopUntil ([this] { return ! finished.empty(); }, 60000) ? (int) finished.front() : -1;
        }

        EXPECT_EQ (result, AudioExporter::Failed);
        // The paths can still be asked for after a failure, which lets the test check that nothing
        // was left there.
        EXPECT_FALSE (juce::File (exporter.getOutputPaths()[0]).exists());
        outputs.deleteRecursively();
    }
}
