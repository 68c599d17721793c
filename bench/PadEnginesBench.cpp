// The sound pads' bus with all 64 pads playing, against the framework's mixer source over 64 transport
// sources reading the same files, one block of 240 or 480 frames at 48 kHz per iteration; and a cold
// start of 64 pads at once, counting the blocks each pad misses while its read-ahead fills.
#include <session/SoundPads.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
// Pads share files by index modulo this number: pads 3 and 11 both play pad-3.wav.
constexpr int numFiles = 8;

/** Eight five-second stereo WAV files, made once per run; pad i plays file i mod 8. */
juce::File padFile (int index)
{
    // A function-local static, so the folder is looked up and created on the first call only.
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mixora-bench-pads");
        f.createDirectory();
        return f;
    }();

    const auto file = folder.getChildFile ("pad-" + juce::String (index % numFiles) + ".wav");
    // A file already in the folder is used as it stands, so a change to the length or signal below
    // shows only after the old files are deleted.
    if (! file.existsAsFile())
    {
        const int n = (int) rate * 5;
        juce::AudioBuffer<float> samples (2, n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                samples.setSample (ch, i, 0.3f * std::sin ((float) i * 0.01f * (float) (1 + index % numFiles + ch)));

        juce::WavAudioFormat wav;
        // The writer owns the stream. Its destruction at the end of this block completes the WAV
        // file before the caller can open it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (samples, 0, n);
    }
    return file;
}

/** Times one block per iteration after an untimed wait, and reports the mean, the 99th percentile and
    the mean as a fraction of the block's duration. */
template <typename Wait, typename Render>
void timeBlocks (benchmark::State& state, int blockSize, Wait&& wait, Render&& render)
{
    auto times = benchsupport::timeBlocksAfterWait (state, wait, render);
    times.report (state, "ns", false);
    // A block of 240 frames lasts 5,000,000 ns, so a mean of 50,000 ns gives 0.01.
    state.counters["block_fraction"] = times.mean() / ((double) blockSize / rate * 1.0e9);
}

/** 64 local sound pads, each on its file. */
struct SixtyFourPads
{
    explicit SixtyFourPads (int blockSize)
    {
        // Formats and parameters are filled in before SoundPads is constructed with them. The pads
        // get a mode and a path here but are left for each benchmark to activate.
        formats.registerBasicFormats();
        params.sampleRate = rate;
        params.blockSize = (std::uint64_t) blockSize;
        sounds = std::make_unique<SoundPads> (pads, formats, params);
        sounds->enabled = true;

        for (int i = 0; i < SmartPads::numPads; ++i)
        {
            auto& pad = pads.getPad (i);
            pad.mode = SmartPad::ModeType::sound;
            pad.soundPath = padFile (i).getFullPathName();
        }
    }

    // Destroys the player side first, while the pads, formats and parameters it was given still
    // exist.
    ~SixtyFourPads() { sounds.reset(); }

    juce::AudioFormatManager formats;
    AudioEngineParams params;
    SmartPads pads;
    std::unique_ptr<SoundPads> sounds;
};

void soundPadsBus (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const int blockSize = (int) state.range (0);
    {
        SixtyFourPads rig (blockSize);
        for (int i = 0; i < SmartPads::numPads; ++i)
            rig.pads.getPad (i).active = true;

        juce::AudioBuffer<float> block (2, blockSize);

        timeBlocks (state, blockSize,
            [&]
            {
                for (int i = 0; i < SmartPads::numPads; ++i)
                {
                    auto& player = rig.sounds->getPlayer (i);
                    // Rewinds a pad when its next block would pass 192000 frames, a second before
                    // its file ends, so none runs out. With 240-frame blocks that comes after 800
                    // blocks.
                    if (player.getPosition() + (juce::uint64) blockSize > 48000u * 4)
                        player.setPosition (0);
                    // Waits until a whole block is read ahead, so the timed render measures mixing
                    // and not missed data. It has to follow the rewind, which changes what must be
                    // ready.
                    while (! AudioStream::hasReady (player.getStream().getNumReady(), blockSize))
                        std::this_thread::yield();
                }
            },
            [&] { rig.sounds->renderNextBlock (block); });
    }
}

void mixerOfTransportSources (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const int blockSize = (int) state.range (0);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::TimeSliceThread thread ("Bench read-ahead");
    thread.startThread();
    {
        std::vector<std::unique_ptr<juce::AudioFormatReaderSource>> sources;
        std::vector<std::unique_ptr<juce::AudioTransportSource>> transports;
        juce::MixerAudioSource mixer;

        for (int i = 0; i < SmartPads::numPads; ++i)
        {
            // The true makes the source delete its reader.
            sources.push_back (std::make_unique<juce::AudioFormatReaderSource> (formats.createReaderFor (padFile (i)), true));
            transports.push_back (std::make_unique<juce::AudioTransportSource>());
            // Reads four blocks ahead on the shared thread. The file rate equals the playback
            // rate, so no resampling enters the comparison.
            transports.back()->setSource (sources.back().get(), 4 * blockSize, &thread, rate);
            transports.back()->setGain (Player::defaultGain);
            // The false leaves ownership with the transports vector; the mixer keeps bare
            // pointers.
            mixer.addInputSource (transports.back().get(), false);
        }

        mixer.prepareToPlay (blockSize, rate);
        for (auto& t : transports)
            t->start();

        juce::AudioBuffer<float> block (2, blockSize);
        juce::AudioSourceChannelInfo info (&block, 0, blockSize);

        timeBlocks (state, blockSize,
            [&]
            {
                // Rewinds past four seconds, like the pads' benchmark, but doesn't wait for the
                // read-ahead to fill.
                for (auto& t : transports)
                    if (t->getCurrentPosition() > 4.0)
                        t->setPosition (0.0);
            },
            [&] { mixer.getNextAudioBlock (info); });

        // The mixer lets go of its inputs first, then each transport drops its source, so nothing
        // refers to a source or the thread when they are destroyed.
        mixer.removeAllInputs();
        for (auto& t : transports)
        {
            t->stop();
            t->setSource (nullptr);
        }
    }
    // No source uses the thread any more; -1 waits for it to end without a time limit.
    thread.stopThread (-1);
}

/** 64 pads engaged at once; blocks rendered at the audio clock's pace. Counts, per pad, the blocks
    rendered before its player delivered its first one. */
void coldStartOf64Pads (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const int blockSize = (int) state.range (0);
    SixtyFourPads rig (blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<double> skipped;

    for (auto _ : state)
    {
        // Every pad is switched off before any is switched on, so each iteration engages all of
        // them anew.
        for (int i = 0; i < SmartPads::numPads; ++i)
            rig.pads.getPad (i).active = false;
        for (int i = 0; i < SmartPads::numPads; ++i)
            rig.pads.getPad (i).active = true;

        // -1 marks a pad that hasn't delivered yet, and the loop below ends once none is left.
        std::vector<int> missed ((size_t) SmartPads::numPads, -1);
        const auto blockTime = std::chrono::microseconds ((int) (blockSize * 1.0e6 / rate));
        auto next = std::chrono::steady_clock::now();

        // The limit of 500 blocks is 2.5 s of audio at 240 frames and 5 s at 480.
        for (int b = 0; b < 500 && std::count (missed.begin(), missed.end(), -1) > 0; ++b)
        {
            // Sleeps until absolute times, so a slow render doesn't push later blocks back. The
            // first block is due at once.
            std::this_thread::sleep_until (next);
            next += blockTime;
            rig.sounds->renderNextBlock (block);

            // A position above zero after the render counts as delivery. A pad that moves in block
            // 0 has missed none, one that first moves in block 3 has missed three.
            for (int i = 0; i < SmartPads::numPads; ++i)
                if (missed[(size_t) i] == -1 && rig.sounds->getPlayer (i).getPosition() > 0)
                    missed[(size_t) i] = b;
        }

        // Gathers one value per pad and iteration, so the mean and maximum cover all starts
        // together.
        for (int m : missed)
            skipped.push_back (m);
    }

    state.counters["skipped_mean"] = std::accumulate (skipped.begin(), skipped.end(), 0.0) / (double) skipped.size();
    state.counters["skipped_max"] = *std::max_element (skipped.begin(), skipped.end());
}
} // namespace

// Arg is the block size read through state.range (0). The fixed 20000 iterations are 100 s of
// audio at 240 frames, so both sides rewind many times.
BENCHMARK (soundPadsBus)->Arg (240)->Arg (480)->Iterations (20000);
BENCHMARK (mixerOfTransportSources)->Arg (240)->Arg (480)->Iterations (20000);
// Five iterations are enough, since each one gives a value for every pad and runs at the audio
// clock's pace.
BENCHMARK (coldStartOf64Pads)->Arg (240)->Arg (480)->Iterations (5)->Unit (benchmark::kMillisecond);
