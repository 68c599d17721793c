// The full mix through the assembled engine, per 240-frame (and 480-frame) block at 48 kHz: seven
// stereo device inputs on paced test cards, each with every voice effect switched on (set on the
// effect slots directly, beside the pads' exclusivity), the six virtual inputs on the simulated
// driver, 62 looping sound pads with the censor and a long fade engaged on the last two pads, all nine
// mixes with their mix-minus outputs, the monitor output on the first card, and the recorder writing
// all 15 tracks. The engine's clock does not run: this thread is its clock, waking at every period and
// timing only the pass that runs the block (under real-time scheduling where the system allows it, as
// the clock's own thread asks; "realtime" says whether it did), so the cards, the pad players'
// read-ahead and the track writers run in real time beside it. Beside it a typical block: two microphones, the reverb on the
// first, the recorder writing their tracks and the stereo mix.
//
// Reported per block: the mean, p99 and worst in microseconds, the mean as a fraction of one core
// ("core_fraction": the mean over the period) and the p99 as a fraction of the 5 ms (10 ms) period
// ("p99_period_fraction"). The reference does comparable work with the framework in the same run:
// seven strips through juce::dsp's reverb, delay line, wave shaper, chorus and phaser, 62 players'
// blocks gained and summed, nine mixes of gain-and-sum and 15 tracks handed to the framework's threaded
// WAV writers; "vs_reference" is our mean over its mean.
#include <engine/backend/MixoraEngine.h>
#include <engine/PerformanceCounter.h>

#include <support/FakeAudioSystem.h>
#include <support/MessageLoop.h>
#include <support/NullPcms.h>
#include <support/ScriptedHidSystem.h>
#include <support/SimulatedVirtualDriver.h>
#include <support/TemporaryHome.h>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace juce
{
// JUCE's Linux event loop step (defined in juce_events, not declared in a public header).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int numCards = 7;
constexpr int numSoundPads = 62;   // the last two pads hold the censor and the fade
constexpr double seconds = 15.0;   // timed audio per run
constexpr double warmUpSeconds = 1.0;

int blocksFor (int frames, double duration) { return static_cast<int> (duration * 48000.0 / frames); }

/** One second of a quiet stereo tone per pad, as 16-bit WAV files. */
std::vector<juce::File> writePadSounds (const juce::File& folder)
{
    folder.createDirectory();
    std::vector<juce::File> files;
    juce::WavAudioFormat wav;
    for (int i = 0; i < numSoundPads; ++i)
    {
        files.push_back (folder.getChildFile ("pad-" + juce::String (i) + ".wav"));
        juce::AudioBuffer<float> samples (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 48000; ++n)
                samples.setSample (ch, n, 0.01f * std::sin (static_cast<float> (n) * 0.001f * static_cast<float> (i + 1)));
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (files.back()), 48000.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (samples, 0, 48000);
    }
    return files;
}

void dispatchPendingMessages()
{
    for (int i = 0; i < 50 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

void sleepMicroseconds (int us)
{
    const timespec t { 0, us * 1000L };
    nanosleep (&t, nullptr);
}

/** This thread under real-time scheduling while it lives, as the engine's clock asks for its own
    thread; where the system refuses, ordinary scheduling stays (held says which). */
class RealtimeScope
{
public:
    RealtimeScope()
    {
        pthread_getschedparam (pthread_self(), &oldPolicy, &oldParam);
        sched_param p {};
        p.sched_priority = 10;
        held = pthread_setschedparam (pthread_self(), SCHED_FIFO, &p) == 0;
    }
    ~RealtimeScope()
    {
        if (held)
            pthread_setschedparam (pthread_self(), oldPolicy, &oldParam);
    }

    bool held = false;

private:
    int oldPolicy = SCHED_OTHER;
    sched_param oldParam {};
};

/** The engine on seven paced test cards and the simulated virtual driver, with everything of the full
    mix engaged. */
struct FullMixRig
{
    /** full: the whole mix; else a typical one: two microphones, the reverb on the first, no pads. */
    FullMixRig (int frames, bool full)
    {
        const int inputs = full ? numCards : 2;

        for (int c = 0; c < inputs; ++c)
            cards.addCard (c, "Bench Mic " + juce::String (c), key (c), 2, 2);
        settings.latency.set (frames == 240 ? ApplicationSettings::LatencyType::ultraLow : ApplicationSettings::LatencyType::low);
        settings.recording.set (ApplicationSettings::RecordingType::multiTrack);
        settings.compression.set (ApplicationSettings::CompressionType::wav);
        if (full)
            settings.outputDevice.set ("Bench Mic 0, USB Audio");   // the monitor output on the first card

        MixoraEngine::Platform p;
        p.audioSystem = &cards;
        p.chooseAudioServer = [frames] {
            auto driver = std::make_unique<testsupport::SimulatedVirtualDriver>();
            driver->setGrantedSize (static_cast<std::uint32_t> (frames * 4));   // the driver grants the block size
            platform::audio::AudioServerChoice choice;
            choice.driver = std::move (driver);
            return choice;
        };
        p.startClock = false;
        p.pcmNamer = [] (const platform::audio::AudioEndpointInfo& e) {
            return std::string (e.flow == platform::audio::DataFlow::capture ? "mixora_source" : "mixora_sink");
        };
        engine = std::make_unique<MixoraEngine> (hidSystem, settings, suspended, nullptr, nullptr, std::move (p));

        // The built-in sounds reach the first pads first; the bench's own sounds replace them after.
        testsupport::runMessageLoopUntil ([this] { return ! engine->getDefaultSoundsAssigner().busy.get(); }, 30000);

        auto& session = engine->getSession();
        for (int c = 0; c < inputs; ++c)
        {
            auto& channel = session.deviceChannels[static_cast<size_t> (c)];
            channel.mixerChannel = static_cast<MixerChannelTypeMixora> (c);
            channel.position.set (c);
            channel.name.set ("Bench Mic");
            channel.isNonTalmirDevice.set (true);
            channel.nonTalmirDeviceUID.set (key (c));
            channel.numDeviceChannels.set (2);
            channel.uid.set (ChannelUID { { 20 + c, 0 }, 3 });
        }
        for (int v = 0; v < (full ? 6 : 0); ++v)
        {
            auto& channel = session.virtualChannels[static_cast<size_t> (v)];
            channel.position.set (numCards + v);
            channel.name.set ("Virtual");
            channel.uid.set (MixoraSession::virtualUid (7 + v));
        }
        session.channelsChanged();

        if (! full)
        {
            engine->getEffectsPads().getSlot (0).reverb.enabled = true;
            engine->getRecorder().start();
            return;
        }

        for (int slot = 0; slot < numCards; ++slot)
        {
            auto& fx = engine->getEffectsPads().getSlot (slot);
            fx.echo.enabled = true;
            fx.reverb.enabled = true;
            fx.pitchShift.enabled = true;
            fx.distortion.enabled = true;
            fx.voiceDisguise.enabled = true;
            fx.robot.enabled = true;
        }

        const auto files = writePadSounds (home.getHome().getChildFile ("bench-pads"));
        auto& pads = engine->getSmartPads();
        for (int i = 0; i < numSoundPads; ++i)
        {
            auto& pad = pads.getPad (i);
            pad.mode = SmartPad::ModeType::sound;
            pad.pressMode = SmartPad::PressModeType::toggle;
            pad.loop = true;
            pad.soundPath = files[static_cast<size_t> (i)].getFullPathName();
            pad.active = true;
        }
        const auto engage = [&pads] (int index, SmartPad::MixerActionType action) {
            auto& pad = pads.getPad (index);
            pad.mode = SmartPad::ModeType::mixerAction;
            pad.mixerAction = action;
            pad.fadeOutSeconds = 600.0f;   // still fading when the run ends
            pad.active = true;
        };
        engage (numSoundPads, SmartPad::MixerActionType::censor);
        engage (numSoundPads + 1, SmartPad::MixerActionType::fadeInOut);

        engine->getRecorder().start();
    }

    ~FullMixRig()
    {
        engine->getRecorder().stop();
        engine = nullptr;
    }

    static juce::String key (int card) { return "/sys/devices/bench/usb" + juce::String (card); }

    /** Runs blocks of the clock, each at its time, handling messages in between; keeps each block's
        time in microseconds when times is given. */
    void runBlocks (int count, benchsupport::BlockTimes* times)
    {
        auto& device = engine->getAggregateDevice();
        for (int done = 0; done < count;)
        {
            const auto start = PerformanceCounter::monotonic();
            const auto pass = device.clockPass (start);
            const auto end = PerformanceCounter::monotonic();
            if (pass == BlockClock::Pass::ticked)
            {
                ++done;
                if (times != nullptr)
                    times->add (static_cast<double> (end - start) / 10.0);
                dispatchPendingMessages();
            }
            else if (pass == BlockClock::Pass::skipped)
                ++skipped;
            else if (pass == BlockClock::Pass::resynchronised)
                ++resynchronised;
            else
                sleepMicroseconds (100);
        }
    }

    int countPlayingPads()
    {
        int n = 0;
        for (int i = 0; i < numSoundPads; ++i)
            n += engine->getSoundPads().getPlayer (i).isPlaying() ? 1 : 0;
        return n;
    }

    int countRecordingTracks()
    {
        int n = 0;
        for (int i = 0; i < MixoraEngine::numRecorderTracks; ++i)
            n += engine->getRecorder().getTrack (i).enabled.get() ? 1 : 0;
        return n;
    }

    juce::ScopedJuceInitialiser_GUI framework;   // this thread is the message thread, first and last
    testsupport::TemporaryHome home;
    testsupport::NullPcms pcms;
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;
    ApplicationSettings settings;
    LocalProperty<bool> suspended { false };
    std::unique_ptr<MixoraEngine> engine;
    int skipped = 0, resynchronised = 0;
};

void reportBudget (benchmark::State& state, benchsupport::BlockTimes& us, int frames)
{
    const double periodUs = frames * 1e6 / 48000.0;
    us.report (state, "us");
    state.counters["core_fraction"] = us.mean() / periodUs;
    state.counters["p99_period_fraction"] = us.percentile (0.99) / periodUs;
}

void engineFullMix (benchmark::State& state)
{
    const auto frames = static_cast<int> (state.range (0));
    const bool full = state.range (1) != 0;
    FullMixRig rig (frames, full);
    if (static_cast<int> (rig.engine->getAggregateDevice().getBlockSize()) != frames)
    {
        state.SkipWithError ("the engine chose another block size");
        return;
    }

    rig.runBlocks (blocksFor (frames, warmUpSeconds), nullptr);
    benchsupport::BlockTimes us (static_cast<std::size_t> (blocksFor (frames, seconds)));
    const auto samplesBefore = rig.engine->getRecorder().getSampleCounter();
    for (auto _ : state)
    {
        const RealtimeScope realtime;
        rig.runBlocks (blocksFor (frames, seconds), &us);
        state.counters["realtime"] = realtime.held ? 1 : 0;
    }

    const auto mask = rig.engine->getAggregateDevice().getActiveMask();
    state.counters["device_slots"] = std::popcount (mask & 0x7fu);
    state.counters["virtual_ids"] = std::popcount (mask & 0x1f80u);
    state.counters["monitor"] = (mask & (1u << 15)) != 0 ? 1 : 0;
    state.counters["tracks"] = rig.countRecordingTracks();
    state.counters["pads_playing"] = rig.countPlayingPads();
    state.counters["recorded_blocks"] = static_cast<double> (rig.engine->getRecorder().getSampleCounter() - samplesBefore) / frames;
    state.counters["skipped"] = rig.skipped;
    state.counters["resynchronised"] = rig.resynchronised;
    reportBudget (state, us, frames);
    if (full)
        benchsupport::compare (state, "EngineFullMix" + juce::String (frames).toStdString(), benchsupport::Side::ours, us.mean());
}

/** A voice strip of the framework's processors, one for each of our six voice effects (comparable
    work, not the same algorithms). */
struct ReferenceStrip
{
    explicit ReferenceStrip (const juce::dsp::ProcessSpec& spec)
    {
        reverb.prepare (spec);
        echo.prepare (spec);
        echo.setMaximumDelayInSamples (48000);
        echo.setDelay (12000.0f);
        shaper.prepare (spec);
        shaper.functionToUse = [] (float x) { return std::tanh (3.0f * x); };
        chorus.prepare (spec);
        chorus.setMix (0.5f);
        phaser.prepare (spec);
        robot.prepare (spec);
        robot.setRate (30.0f);
        robot.setMix (1.0f);
        gain.prepare (spec);
        gain.setGainLinear (0.8f);
    }

    void process (juce::dsp::AudioBlock<float>& block)
    {
        const juce::dsp::ProcessContextReplacing<float> context (block);
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            auto* x = block.getChannelPointer (c);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                const auto delayed = echo.popSample (static_cast<int> (c));
                echo.pushSample (static_cast<int> (c), x[i] + 0.4f * delayed);
                x[i] += 0.5f * delayed;
            }
        }
        reverb.process (context);
        shaper.process (context);
        chorus.process (context);
        phaser.process (context);
        robot.process (context);
        gain.process (context);
    }

    juce::dsp::Reverb reverb;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> echo;
    juce::dsp::WaveShaper<float, std::function<float (float)>> shaper;
    juce::dsp::Chorus<float> chorus;
    juce::dsp::Phaser<float> phaser;
    juce::dsp::Chorus<float> robot;
    juce::dsp::Gain<float> gain;
};

void frameworkFullMix (benchmark::State& state)
{
    const auto frames = static_cast<int> (state.range (0));
    const juce::dsp::ProcessSpec spec { 48000.0, static_cast<juce::uint32> (frames), 2 };
    constexpr int numStrips = numCards + 6 + 1;   // devices, virtual inputs, the pads' sum
    constexpr int numMixes = 9;
    constexpr int numTracks = 15;

    std::vector<std::unique_ptr<ReferenceStrip>> strips;
    for (int s = 0; s < numCards; ++s)
        strips.push_back (std::make_unique<ReferenceStrip> (spec));
    juce::dsp::Gain<float> gain;
    gain.prepare (spec);
    gain.setGainLinear (0.5f);

    std::vector<juce::AudioBuffer<float>> inputs, padSounds;
    for (int s = 0; s < numStrips; ++s)
        inputs.push_back (benchsupport::noiseBlock (frames, static_cast<unsigned> (s + 1)));
    for (int p = 0; p < numSoundPads; ++p)
        padSounds.push_back (benchsupport::noiseBlock (frames, static_cast<unsigned> (100 + p), 0.01f));
    std::vector<juce::AudioBuffer<float>> work (numStrips, juce::AudioBuffer<float> (2, frames));
    std::vector<juce::AudioBuffer<float>> mixes (numMixes, juce::AudioBuffer<float> (2, frames));
    juce::AudioBuffer<float> scratch (2, frames);

    testsupport::TemporaryHome home;
    juce::TimeSliceThread writerThread ("Mixora background");
    writerThread.startThread();
    std::vector<std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter>> writers;
    juce::WavAudioFormat wav;
    for (int t = 0; t < numTracks; ++t)
    {
        auto* writer = wav.createWriterFor (new juce::FileOutputStream (home.getHome().getChildFile ("track-" + juce::String (t) + ".wav")),
                                            48000.0, 2, 24, {}, 0);
        writers.push_back (std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer, writerThread, 1 << 16));
    }

    const int blocks = blocksFor (frames, seconds);
    const auto periodNs = static_cast<std::int64_t> (frames * 1e9 / 48000.0);
    benchsupport::BlockTimes us (static_cast<std::size_t> (blocks));
    for (auto _ : state)
    {
        const RealtimeScope realtime;
        state.counters["realtime"] = realtime.held ? 1 : 0;
        for (int b = 0; b < blocks; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int s = 0; s < numStrips; ++s)
            {
                auto& w = work[static_cast<size_t> (s)];
                w.makeCopyOf (inputs[static_cast<size_t> (s)], true);
                juce::dsp::AudioBlock<float> block (w);
                if (s < numCards)
                    strips[static_cast<size_t> (s)]->process (block);
                else if (s == numStrips - 1)
                {
                    w.clear();
                    for (auto& sound : padSounds)
                    {
                        scratch.makeCopyOf (sound, true);
                        juce::dsp::AudioBlock<float> padBlock (scratch);
                        gain.process (juce::dsp::ProcessContextReplacing<float> (padBlock));
                        for (int c = 0; c < 2; ++c)
                            w.addFrom (c, 0, scratch, c, 0, frames);
                    }
                }
                else
                    gain.process (juce::dsp::ProcessContextReplacing<float> (block));
            }
            for (auto& mix : mixes)
            {
                mix.clear();
                for (auto& w : work)
                    for (int c = 0; c < 2; ++c)
                        mix.addFrom (c, 0, w, c, 0, frames, 0.7f);
            }
            for (int t = 0; t < numTracks; ++t)
            {
                const auto& source = t < numStrips ? work[static_cast<size_t> (t)] : mixes[0];
                writers[static_cast<size_t> (t)]->write (source.getArrayOfReadPointers(), frames);
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
            us.add (static_cast<double> (elapsed) / 1000.0);
            // The same pacing as ours, so the writers drain in real time too.
            if (elapsed < periodNs)
                sleepMicroseconds (static_cast<int> ((periodNs - elapsed) / 1000));
        }
    }
    writers.clear();
    writerThread.stopThread (10000);

    reportBudget (state, us, frames);
    benchsupport::compare (state, "EngineFullMix" + juce::String (frames).toStdString(), benchsupport::Side::reference, us.mean());
}
} // namespace

BENCHMARK (engineFullMix)->Name ("EngineFullMix/Ours")->Args ({ 240, 1 })->Args ({ 480, 1 })->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (engineFullMix)->Name ("EngineTypicalMix/Ours")->Args ({ 240, 0 })->Args ({ 480, 0 })->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK (frameworkFullMix)->Name ("EngineFullMix/JuceDsp")->Arg (240)->Arg (480)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
