// The export path against the libraries doing the same job alone, in one run: a 10-minute stereo take
// normalised and encoded to MP3 at 192 kbit/s against LAME alone encoding the same samples, and against
// libebur128's pass over the take (what normalising must measure first) followed by LAME; the
// loudness measurement against libebur128 alone in every mode; the export limiter on 240-frame blocks
// against the framework's limiter (mean and 99th percentile per block). The second of each pair to run
// reports "vs_reference", ours over theirs.
#include <session/AudioExporter.h>
#include <session/LAMEEncoderAudioFormat.h>
#include <session/Limiter.h>
#include <support/MessageLoop.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <lame/lame.h>

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int takeSeconds = 600;

/** The take: a tone mix with noise, at about -20 LUFS, written once as a 24-bit WAV file. */
struct Take
{
    Take()
    {
        const int n = (int) rate * takeSeconds;
        samples.setSize (2, n);
        juce::Random random (11);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                samples.setSample (ch, i, 0.08f * std::sin ((float) i * (ch == 0 ? 0.0576f : 0.0864f)) + 0.05f * (random.nextFloat() - 0.5f));

        interleaved.resize ((size_t) n * 2);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                interleaved[(size_t) i * 2 + (size_t) ch] = samples.getSample (ch, i);

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-export-bench", "", false);
        folder.createDirectory();
        file = folder.getChildFile ("take.wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (samples, 0, n);
    }

    ~Take() { folder.deleteRecursively(); }

    juce::AudioBuffer<float> samples;
    std::vector<float> interleaved;
    juce::File folder, file;
};

Take& take()
{
    static Take t;
    return t;
}

void exportTake (benchmark::State& state)
{
    // The exporter posts its progress and its end to the message thread: this thread, made so before
    // the exporter's worker could make itself the message thread by posting first.
    juce::MessageManager::getInstance();

    auto& t = take();
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new talmir::LAMEEncoderAudioFormat(), false);
    juce::TimeSliceThread thread ("Mixora background");
    thread.startThread();

    benchsupport::BlockTimes times (16);
    for (auto _ : state)
    {
        const auto began = std::chrono::steady_clock::now();
        AudioExporter exporter (thread, formats);
        AudioExporter::ExportSettings s;
        s.extension = ".mp3";
        s.sampleRate = rate;
        s.mp3Bitrate = 192;
        s.bitDepth = 0;
        s.loudnessTarget = -16;
        exporter.settings.set (s);

        ExportJob job;
        job.sources.add (t.file.getFullPathName());
        job.target = t.folder.getChildFile ("export.mp3").getFullPathName();
        job.normalise = true;
        bool finished = false;
        exporter.exportFinished.connect ([&] (AudioExporter::State) { finished = true; });
        exporter.startExport ({ job });
        testsupport::runMessageLoopUntil ([&] { return finished; }, 600000);
        times.add (std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());

        state.PauseTiming();
        for (const auto& path : exporter.getOutputPaths())
            juce::File (path).deleteFile();
        state.ResumeTiming();
    }

    benchsupport::compare (state, "Export", benchsupport::Side::ours, times.mean());
    benchsupport::compare (state, "ExportWithAnalysis", benchsupport::Side::ours, times.mean());
    thread.stopThread (10000);
}

constexpr int modes = EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK;

/** libebur128 alone over frames of the take in blocks of the exporter's size, in every mode; the
    integrated loudness and the first channel's true peak read at the end. */
double ebur128Over (int frames)
{
    auto& t = take();
    ebur128_state* meter = ebur128_init (2, (unsigned long) rate, modes);
    ebur128_set_channel (meter, 0, EBUR128_LEFT);
    ebur128_set_channel (meter, 1, EBUR128_RIGHT);
    for (int start = 0; start < frames; start += AudioExporter::blockSamples)
        ebur128_add_frames_float (meter, t.interleaved.data() + (size_t) start * 2, (size_t) std::min (AudioExporter::blockSamples, frames - start));
    double loudness = 0, peak = 0, truePeak = 0;
    ebur128_loudness_global (meter, &loudness);
    ebur128_sample_peak (meter, 0, &peak);
    ebur128_true_peak (meter, 0, &truePeak);
    ebur128_destroy (&meter);
    return loudness + peak + truePeak;
}

/** LAME alone encoding the whole take at 192 kbit/s, CBR, quality 2, into a file. */
void lameEncodeTake()
{
    auto& t = take();
    const int n = t.samples.getNumSamples();
    std::vector<unsigned char> mp3 (1 << 20);
    {
        lame_global_flags* lame = lame_init();
        lame_set_in_samplerate (lame, (int) rate);
        lame_set_out_samplerate (lame, (int) rate);
        lame_set_num_channels (lame, 2);
        lame_set_brate (lame, 192);
        lame_set_quality (lame, 2);
        lame_init_params (lame);

        juce::FileOutputStream out (t.folder.getChildFile ("lame.mp3"));
        out.setPosition (0);
        out.truncate();
        for (int start = 0; start < n; start += 1024)
        {
            const int count = std::min (1024, n - start);
            const int bytes = lame_encode_buffer_ieee_float (lame, t.samples.getReadPointer (0, start), t.samples.getReadPointer (1, start), count,
                                                             mp3.data(), (int) mp3.size());
            out.write (mp3.data(), (size_t) std::max (0, bytes));
        }
        const int bytes = lame_encode_flush (lame, mp3.data(), (int) mp3.size());
        out.write (mp3.data(), (size_t) std::max (0, bytes));
        lame_close (lame);
    }
}

void lameAlone (benchmark::State& state)
{
    benchsupport::BlockTimes times (16);
    for (auto _ : state)
    {
        const auto began = std::chrono::steady_clock::now();
        lameEncodeTake();
        times.add (std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());
    }
    benchsupport::compare (state, "Export", benchsupport::Side::reference, times.mean());
}

/** What normalising needs of the libraries alone: libebur128's pass over the whole take in every mode
    (the exporter's analysis, true peak included), then LAME's encoding; its "vs_reference" is our
    export over both: what our reading, gain and writing add to the two libraries' work. */
void lameAndEbur128Alone (benchmark::State& state)
{
    auto& t = take();
    benchsupport::BlockTimes times (16);
    for (auto _ : state)
    {
        const auto began = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (ebur128Over (t.samples.getNumSamples()));
        lameEncodeTake();
        times.add (std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());
    }
    benchsupport::compare (state, "ExportWithAnalysis", benchsupport::Side::reference, times.mean());
}

void loudnessRecord (benchmark::State& state)
{
    auto& t = take();
    const int n = 60 * (int) rate;   // one minute
    std::vector<float> scratch (2 * AudioExporter::blockSamples);

    benchsupport::BlockTimes times (1 << 12);
    for (auto _ : state)
    {
        const auto began = std::chrono::steady_clock::now();
        LoudnessRecord record (2, (unsigned long) rate, true);
        for (int start = 0; start < n; start += AudioExporter::blockSamples)
        {
            const int count = std::min (AudioExporter::blockSamples, n - start);
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < 2; ++c)
                {
                    const float x = t.samples.getSample (c, start + i);
                    scratch[(size_t) (i * 2 + c)] = std::abs (x) > 10.0f ? 0.0f : x;
                }
            record.addFrames (scratch.data(), (size_t) count);
        }
        benchmark::DoNotOptimize (record.measureIntegrated() + record.measurePeak());
        times.add (std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());
    }
    benchsupport::compare (state, "Loudness", benchsupport::Side::ours, times.mean());
}

void ebur128Alone (benchmark::State& state)
{
    const int n = 60 * (int) rate;

    benchsupport::BlockTimes times (1 << 12);
    for (auto _ : state)
    {
        const auto began = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (ebur128Over (n));
        times.add (std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());
    }
    benchsupport::compare (state, "Loudness", benchsupport::Side::reference, times.mean());
}

/** Runs process on 240-frame blocks of a loud take, reporting the mean and 99th percentile in ns. */
template <typename Process>
void limiterBlocks (benchmark::State& state, benchsupport::Side side, Process&& process)
{
    auto& t = take();
    juce::AudioBuffer<float> block (2, 240);
    benchsupport::BlockTimes times;
    int position = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::multiply (block.getWritePointer (c), t.samples.getReadPointer (c, position), 12.0f, 240);
        position = (position + 240) % (t.samples.getNumSamples() - 240);
        times.time ([&] { process (block); });
    }
    times.report (state, "ns", false);
    benchsupport::compare (state, "Limiter", side, times.mean());
}

void exportLimiter (benchmark::State& state)
{
    Limiter limiter;
    limiter.sampleRate.set (rate);
    limiter.numChannels.set (2);
    limiterBlocks (state, benchsupport::Side::ours, [&] (juce::AudioBuffer<float>& b) { limiter.process (b); });
}

void frameworkLimiter (benchmark::State& state)
{
    juce::dsp::Limiter<float> limiter;
    limiter.prepare ({ rate, 240, 2 });
    limiter.setThreshold (-1.0f);
    limiter.setRelease (50.0f);
    limiterBlocks (state, benchsupport::Side::reference, [&] (juce::AudioBuffer<float>& b) {
        juce::dsp::AudioBlock<float> audio (b);
        limiter.process (juce::dsp::ProcessContextReplacing<float> (audio));
    });
}
} // namespace

BENCHMARK (exportTake)->Name ("Export/Mp3At192Normalised10Minutes")->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (lameAlone)->Name ("Export/LameAlone10Minutes")->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (lameAndEbur128Alone)->Name ("Export/Ebur128ThenLameAlone10Minutes")->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (loudnessRecord)->Name ("Loudness/LoudnessRecordOneMinute")->Unit (benchmark::kMillisecond);
BENCHMARK (ebur128Alone)->Name ("Loudness/Ebur128AloneOneMinute")->Unit (benchmark::kMillisecond);
BENCHMARK (exportLimiter)->Name ("Limiter/Export240")->Iterations (200000);
BENCHMARK (frameworkLimiter)->Name ("Limiter/Framework240")->Iterations (200000);
