// The engine on a private PipeWire server, checked with PipeWire's own tools: the round-trip latency of
// an impulse played into "TALMIR COHERA Music" and recorded on "TALMIR COHERA Stream", against a
// pw-loopback between two null sinks that the same player and recorder use in the same run (the
// recorder's left channel is ours, its right the reference); and the dropouts of a minute of tone
// through the whole mix, beside the same minute through the reference, each also counted by an
// independent fitted-sine analysis of the same recording. And the engine's share of one core while
// nothing plays: the eight endpoints up, no device, no window.
#include <engine/AggregateDevice.h>
#include <engine/backend/MixoraEngine.h>

#include <support/FakeAudioSystem.h>
#include <support/PrivatePipeWire.h>
#include <support/ScriptedHidSystem.h>
#include <support/TemporaryHome.h>

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's Linux event loop step (defined in juce_events, not declared in a public header).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using testsupport::PrivatePipeWire;

namespace
{
bool eventually (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}

void writeStereo (const juce::File& file, const juce::AudioBuffer<float>& samples)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 48000.0, 2, 32, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

juce::AudioBuffer<float> readStereo (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> b;
    if (reader == nullptr || reader->numChannels != 2)
        return b;
    b.setSize (2, static_cast<int> (reader->lengthInSamples));
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

/** The node's output (or input) ports in the order pw-link lists them. */
juce::StringArray portsOf (const PrivatePipeWire& server, const juce::String& node, bool outputs)
{
    juce::StringArray found;
    for (const auto& line : juce::StringArray::fromLines (server.run ({ "pw-link", outputs ? "-o" : "-i" }).output))
        if (line.trim().startsWith (node + ":"))
            found.add (line.trim());
    return found;
}

bool link (const PrivatePipeWire& server, const juce::String& from, const juce::String& to)
{
    return eventually ([&] { return server.run ({ "pw-link", from, to }).exitCode == 0; }, 3000);
}

/** The engine with Music in use and sent to the stream mix at unity. */
struct EngineOnServer
{
    explicit EngineOnServer (PrivatePipeWire& s) : server (s)
    {
        server.useInThisProcess();
        // Never the user's session bus.
        ::setenv ("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mixora-bench-bus", 1);
        settings.takeOverDefaultDevices.set (false);
        settings.latency.set (ApplicationSettings::LatencyType::ultraLow); // 240-frame blocks
        MixoraEngine::Platform services;
        services.audioSystem = &cards;
        engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (services));
        using T = MixerChannelTypeMixora;
        engine->getSession().virtualChannels[2].uid.set (ChannelUID { { toIndex (T::music), 0 }, 1 });
        engine->getSession().channelsChanged();
        engine->getMixer().getMix (MixTypeMixora::stream)->getStrip (T::music)->level.set (1.0f);
        eventually ([&] { return server.nodesNamed ("talmir_cohera_stream").size() == 1 && server.nodesNamed ("talmir_cohera_music").size() == 1; });
    }

    PrivatePipeWire& server;
    juce::ScopedJuceInitialiser_GUI runtime; // the benchmark's thread is the message thread
    testsupport::TemporaryHome home;
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;
    ApplicationSettings settings;
    LocalProperty<bool> suspended { false };
    std::unique_ptr<MixoraEngine> engine;
};

/** Two null sinks joined by pw-loopback at the engine's block: the reference path. */
struct Reference
{
    Reference (const PrivatePipeWire& s, std::uint32_t blockFrames) : server (s)
    {
        for (const char* name : { "mixora_bench_ref_in", "mixora_bench_ref_out" })
            server.run ({ "pw-cli", "create-node", "adapter",
                          juce::String ("{ factory.name=support.null-audio-sink node.name=") + name
                              + " media.class=Audio/Sink object.linger=true audio.rate=48000 audio.position=[ FL FR ] }" });
        eventually ([&] { return server.nodesNamed ("mixora_bench_ref_out").size() == 1; });
        const auto latencyMs = juce::String (static_cast<double> (blockFrames) * 1000.0 / 48000.0);
        loopback = server.spawn ({ "pw-loopback", "-l", latencyMs, "--capture-props",
                                   "{ target.object=mixora_bench_ref_in stream.capture.sink=true node.name=mixora_bench_loop_in }",
                                   "--playback-props", "{ target.object=mixora_bench_ref_out node.name=mixora_bench_loop_out }" });
        eventually ([&] { return ! portsOf (server, "mixora_bench_loop_out", true).isEmpty(); });
    }

    ~Reference()
    {
        PrivatePipeWire::finish (loopback);
        for (const char* name : { "mixora_bench_ref_in", "mixora_bench_ref_out" })
            for (const auto& node : server.nodesNamed (name))
                server.run ({ "pw-cli", "destroy", node["id"].toString() });
    }

    const PrivatePipeWire& server;
    pid_t loopback = 0;
};

/** Plays the file into Music and the reference at once, records Stream (left) and the reference (right). */
juce::AudioBuffer<float> playThroughBoth (const PrivatePipeWire& server, const juce::File& folder, const juce::File& source)
{
    const auto recorded = folder.getChildFile ("both.wav");
    const auto recorder = server.spawn ({ "pw-record", "--target", "0", "-P", "{ node.name=mixora_bench_rec }", "--rate", "48000",
                                          "--channels", "2", "--format", "f32", recorded.getFullPathName() });
    eventually ([&] { return portsOf (server, "mixora_bench_rec", false).size() == 2; });
    const auto recIn = portsOf (server, "mixora_bench_rec", false);
    link (server, portsOf (server, "talmir_cohera_stream", true)[0], recIn[0]);
    link (server, "mixora_bench_ref_out:monitor_FL", recIn[1]);

    // The file starts with a second of silence: the links are made while it plays it.
    const auto player = server.spawn ({ "pw-play", "--target", "0", "-P", "{ node.name=mixora_bench_play }", source.getFullPathName() });
    eventually ([&] { return portsOf (server, "mixora_bench_play", true).size() == 2; });
    const auto out = portsOf (server, "mixora_bench_play", true)[0];
    link (server, out, portsOf (server, "talmir_cohera_music", false)[0]);
    link (server, out, "mixora_bench_ref_in:playback_FL");
    PrivatePipeWire::waitFor (player, 120000);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    PrivatePipeWire::finish (recorder);
    return readStereo (recorded);
}

int firstLoud (const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::abs (b.getSample (channel, i)));
    for (int i = from; i < to; ++i)
        if (std::abs (b.getSample (channel, i)) > 0.5f * peak && peak > 1.0e-3f)
            return i;
    return -1;
}

/** 1 ms windows inside the tone whose level fell below a tenth of the tone's: dropouts. */
int dropouts (const juce::AudioBuffer<float>& b, int channel, float amplitude)
{
    const auto start = firstLoud (b, channel, 0, b.getNumSamples());
    if (start < 0)
        return -1;
    int count = 0;
    const int end = start + 58 * 48000; // the tone lasts 60 s: its middle 58 s
    bool inGap = false;
    for (int i = start + 48000; i + 48 <= std::min (end, b.getNumSamples()); i += 48)
    {
        const bool gap = b.getRMSLevel (channel, i, 48) < 0.1f * amplitude / std::sqrt (2.0f);
        count += gap && ! inGap ? 1 : 0;
        inGap = gap;
    }
    return count;
}

/** The gaps numpy finds on one channel of the recording (see phase_fitted_gaps.py) over the same
    57 s that dropouts() reads; -1 when the analysis fails. */
int phaseFittedGaps (const juce::File& recording, int channel, float amplitude)
{
    juce::ChildProcess analysis;
    if (! analysis.start (juce::StringArray { "/usr/bin/python3", MIXORA_PHASE_FITTED_GAPS_SCRIPT, recording.getFullPathName(),
                                              juce::String (channel), juce::String (amplitude), "--seconds", "57" }))
        return -1;
    const auto output = analysis.readAllProcessOutput();
    if (! analysis.waitForProcessToFinish (120000) || analysis.getExitCode() != 0 || ! output.startsWith ("gaps "))
        return -1;
    return output.fromFirstOccurrenceOf ("gaps ", false, false).getIntValue();
}

void roundTripLatency (benchmark::State& state)
{
    auto& server = PrivatePipeWire::shared();
    if (! server.isRunning())
    {
        state.SkipWithError ("no private PipeWire server");
        return;
    }
    EngineOnServer rig (server);
    const auto block = rig.engine->getAggregateDevice().getBlockSize();
    Reference reference (server, block);
    const auto folder = rig.home.getHome().getChildFile ("bench");
    folder.createDirectory();

    // Five impulses half a second apart after a second of silence.
    juce::AudioBuffer<float> impulses (2, 48000 * 4);
    impulses.clear();
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 2; ++c)
            impulses.setSample (c, 48000 + k * 24000, 0.8f);
    const auto source = folder.getChildFile ("impulses.wav");
    writeStereo (source, impulses);

    std::vector<double> differences;
    for (auto _ : state)
    {
        const auto both = playThroughBoth (server, folder, source);
        // Each impulse of the reference, and ours within 200 ms after it: the difference of the two
        // paths from the one player to the one recorder. The median of the five.
        const auto refFirst = firstLoud (both, 1, 0, both.getNumSamples());
        if (refFirst < 0)
        {
            state.SkipWithError ("no impulse came through the reference");
            return;
        }
        for (int k = 0; k < 5; ++k)
        {
            const auto n = both.getNumSamples();
            const auto r = firstLoud (both, 1, std::min (n, refFirst + k * 24000 - 4800), std::min (n, refFirst + k * 24000 + 4800));
            const auto o = r < 0 ? -1 : firstLoud (both, 0, r, std::min (n, r + 9600));
            if (o >= 0)
                differences.push_back ((o - r) * 1000.0 / 48000.0);
        }
    }
    std::sort (differences.begin(), differences.end());
    const auto aboveMs = differences.empty() ? -1.0 : differences[differences.size() / 2];
    state.counters["above_reference_ms"] = aboveMs;
    state.counters["above_reference_blocks"] = aboveMs * 48.0 / block;
    state.counters["block_frames"] = block;
    state.counters["impulses"] = static_cast<double> (differences.size());
}
BENCHMARK (roundTripLatency)->Iterations (1)->Unit (benchmark::kMillisecond);

void fullMixDropouts (benchmark::State& state)
{
    auto& server = PrivatePipeWire::shared();
    if (! server.isRunning())
    {
        state.SkipWithError ("no private PipeWire server");
        return;
    }
    EngineOnServer rig (server);
    Reference reference (server, rig.engine->getAggregateDevice().getBlockSize());
    const auto folder = rig.home.getHome().getChildFile ("bench");
    folder.createDirectory();

    // A second of silence, then a minute of a 1 kHz tone.
    juce::AudioBuffer<float> tone (2, 48000 * 61);
    tone.clear();
    for (int i = 48000; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0)));
    const auto source = folder.getChildFile ("minute.wav");
    writeStereo (source, tone);

    int ours = -1, ref = -1, oursFitted = -1, refFitted = -1;
    for (auto _ : state)
    {
        const auto both = playThroughBoth (server, folder, source);
        ours = dropouts (both, 0, 0.5f * 0.5f);
        ref = dropouts (both, 1, 0.5f);
        oursFitted = phaseFittedGaps (folder.getChildFile ("both.wav"), 0, 0.5f * 0.5f);
        refFitted = phaseFittedGaps (folder.getChildFile ("both.wav"), 1, 0.5f);
    }
    state.counters["dropouts_ours"] = ours;
    state.counters["dropouts_reference"] = ref;
    // The same recording counted by a fitted sine per 10 ms window: what a listener hears as a fault.
    state.counters["fitted_gaps_ours"] = oursFitted;
    state.counters["fitted_gaps_reference"] = refFitted;
    state.counters["counts_agree"] = (oursFitted == ours && refFitted == ref) ? 1 : 0;
}
BENCHMARK (fullMixDropouts)->Iterations (1)->Unit (benchmark::kSecond);

/** CPU time of every thread of this process, in seconds. */
double processCpuSeconds()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    return (double) u.ru_utime.tv_sec + (double) u.ru_stime.tv_sec + ((double) u.ru_utime.tv_usec + (double) u.ru_stime.tv_usec) * 1.0e-6;
}

void engineIdleShare (benchmark::State& state)
{
    auto& server = PrivatePipeWire::shared();
    if (! server.isRunning())
    {
        state.SkipWithError ("no private PipeWire server");
        return;
    }
    EngineOnServer rig (server);
    double share = 0.0;
    for (auto _ : state)
    {
        // Settle, then the message loop runs as the program's would while the window is hidden.
        auto runFor = [] (double seconds) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
            while (std::chrono::steady_clock::now() < end)
                juce::dispatchNextMessageOnSystemQueue (false);
        };
        runFor (3.0);
        const auto cpu = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        runFor (20.0);
        share = 100.0 * (processCpuSeconds() - cpu) / std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    state.counters["idle_percent_of_one_core"] = share;
    state.counters["block_frames"] = rig.engine->getAggregateDevice().getBlockSize();
}
BENCHMARK (engineIdleShare)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
