#include <engine/backend/MixoraEngine.h>

#include <support/FakeAudioSystem.h>
#include <support/MessageLoop.h>
#include <support/PipeWireRig.h>
#include <support/ScriptedHidSystem.h>
#include <support/TemporaryHome.h>

#include <gtest/gtest.h>

#include <unistd.h>

using platform::audio::PipeWireVirtualDriver;
using testsupport::PrivatePipeWire;

namespace
{
const juce::String sinkKey ("default.configured.audio.sink");
const juce::String sourceKey ("default.configured.audio.source");

/** How many of the eight virtual endpoints the server lists as nodes of this process. */
int ownNodes (PrivatePipeWire& server)
{
    int n = 0;
    for (int i = 0; i < VirtualDriverClient::numEndpoints; ++i)
        for (const auto& node : server.nodesNamed (PipeWireVirtualDriver::nodeName (i)))
            n += server.processOfClient (static_cast<int> (node["info"]["props"]["client.id"])) == static_cast<int> (::getpid()) ? 1 : 0;
    return n;
}
} // namespace

// The engine on the private server: its endpoints are the server's nodes while it lives, and with
// the setting on it makes System and Stream the defaults and gives the earlier ones back at its end.
TEST (MixoraEngineOnPipeWire, EndpointsAndDefaultDevicesLiveWithTheEngine)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();

    const juce::String nullSink ("mixora_engine_null_sink");
    server.run ({ "pw-cli", "create-node", "adapter",
                  "{ factory.name=support.null-audio-sink node.name=" + nullSink
                      + " media.class=Audio/Sink object.linger=true audio.position=[ FL FR ] }" });
    ASSERT_TRUE (eventually ([&] { return server.nodesNamed (nullSink).size() == 1; }));
    server.run ({ "pw-metadata", "-n", "default", "0", sinkKey, "{ \"name\": \"" + nullSink + "\" }", "Spa:String:JSON" });
    server.run ({ "pw-metadata", "-n", "default", "-d", "0", sourceKey });

    for (const bool takeOver : { true, false })
    {
        SCOPED_TRACE (takeOver ? "take over on" : "take over off");
        testsupport::TemporaryHome home;
        testsupport::ScriptedHidSystem hidSystem;
        testsupport::FakeAudioSystem cards;
        ApplicationSettings settings;
        settings.takeOverDefaultDevices.set (takeOver);
        LocalProperty<bool> suspended { false };
        {
            MixoraEngine::Platform services;
            services.audioSystem = &cards;
            MixoraEngine engine (hidSystem, settings, suspended, nullptr, nullptr, std::move (services));
            ASSERT_TRUE (engine.isOnSoundServer());

            EXPECT_TRUE (eventually ([&] { return ownNodes (server) == VirtualDriverClient::numEndpoints; }));
            EXPECT_EQ (server.defaultMetadataName (sinkKey), takeOver ? "talmir_cohera_system" : nullSink);
            EXPECT_EQ (server.defaultMetadataName (sourceKey), takeOver ? "talmir_cohera_stream" : "");
        }
        EXPECT_TRUE (eventually ([&] { return ownNodes (server) == 0; })) << "the nodes go with the engine";
        EXPECT_EQ (server.defaultMetadataName (sinkKey), nullSink);
        EXPECT_EQ (server.defaultMetadataName (sourceKey), "");
    }

    for (const auto& node : server.nodesNamed (nullSink))
        server.run ({ "pw-cli", "destroy", node["id"].toString() });
}

// The server goes away and comes back while the engine records: the clock never stops (the take's
// sample counter keeps rising) and after the restart the eight nodes are back.
TEST (MixoraEngineOnPipeWire, ClockRunsThroughAServerRestart)
{
    PrivatePipeWire server; // of its own: the shared server keeps running for the others
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();

    testsupport::TemporaryHome home;
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;
    ApplicationSettings settings;
    LocalProperty<bool> suspended { false };
    MixoraEngine::Platform services;
    services.audioSystem = &cards;
    MixoraEngine engine (hidSystem, settings, suspended, nullptr, nullptr, std::move (services));
    ASSERT_TRUE (engine.isOnSoundServer());
    ASSERT_TRUE (eventually ([&] { return ownNodes (server) == VirtualDriverClient::numEndpoints; }));

    auto& recorder = engine.getRecorder();
    recorder.start();
    ASSERT_EQ (recorder.recordState.get(), MultiTrackRecorder::recording) << recorder.getFolder();

    const auto advances = [&] {
        const auto before = recorder.getSampleCounter();
        return eventually ([&] { return recorder.getSampleCounter() > before; }, 5000);
    };
    EXPECT_TRUE (advances());

    ASSERT_TRUE (server.stopServer());
    EXPECT_TRUE (eventually ([&] { return server.nodesNamed (PipeWireVirtualDriver::nodeName (4)).isEmpty(); }, 15000));
    EXPECT_TRUE (advances()) << "while the server is gone";

    ASSERT_TRUE (server.startServer());
    // The layer's own test holds it to 3 s; here the listing tool is slow on a loaded machine.
    EXPECT_TRUE (eventually ([&] { return ownNodes (server) == VirtualDriverClient::numEndpoints; }, 30000));
    EXPECT_TRUE (advances()) << "after the restart";

    recorder.stop();
    EXPECT_TRUE (juce::File (recorder.getTakeFolder()).isDirectory());
}

namespace
{
/** The RMS of the loudest 20 ms window of a stereo WAV file, as dB from a sine of the amplitude: on a
    busy machine a block the server skipped leaves a gap that short windows step around. */
double loudestWindowDb (const juce::File& wavFile, float amplitude)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (wavFile.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels != 2)
        return -1000.0;

    juce::AudioBuffer<float> recorded (2, static_cast<int> (reader->lengthInSamples));
    reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true);
    double loudest = 0.0;
    for (int start = 0; start + 960 <= recorded.getNumSamples(); start += 480)
        loudest = std::max (loudest, static_cast<double> (recorded.getRMSLevel (0, start, 960)));
    return 20.0 * std::log10 (std::max (loudest, 1.0e-9) / (amplitude / std::sqrt (2.0)));
}
} // namespace

// Other programs' audio through the engine, with PipeWire's own tools at both ends: a tone played into
// Music reaches Stream at its channel's input level and the stream mix's send level, and reaches the Chat source; a tone played into
// Chat does not come back on the Chat source (mix-minus), at least 60 dB below.
TEST (MixoraEngineOnPipeWire, TonesThroughTheMixer)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();

    testsupport::TemporaryHome home;
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;
    ApplicationSettings settings;
    settings.takeOverDefaultDevices.set (false);
    LocalProperty<bool> suspended { false };
    MixoraEngine::Platform services;
    services.audioSystem = &cards;
    MixoraEngine engine (hidSystem, settings, suspended, nullptr, nullptr, std::move (services));
    ASSERT_TRUE (eventually ([&] { return ownNodes (server) == VirtualDriverClient::numEndpoints; }));

    // Music in use; the stream mix sends it at 0.5, the chat mix sends music and chat at unity.
    using T = MixerChannelTypeMixora;
    engine.getSession().virtualChannels[2].uid.set (ChannelUID { { toIndex (T::music), 0 }, 1 });
    engine.getSession().channelsChanged();
    auto& mixer = engine.getMixer();
    mixer.getMix (MixTypeMixora::stream)->getStrip (T::music)->level.set (0.5f);
    mixer.getMix (MixTypeMixora::chat)->getStrip (T::music)->level.set (1.0f);
    mixer.getMix (MixTypeMixora::chat)->getStrip (T::chat)->level.set (1.0f);

    // The session's input level of the channel, then the stream mix's send.
    const auto inputDb = engine.getSession().virtualChannels[2].inputLevelDB.get();
    const auto streamAmplitude = 0.5f * 0.5f * juce::Decibels::decibelsToGain (inputDb);

    const auto folder = home.getHome().getChildFile ("tones");
    ASSERT_TRUE (folder.createDirectory());
    const auto tone = makeTone (folder, 1000.0, 0.5f, 1.5);

    // Plays the tone into one endpoint while recording two others; the recordings' levels.
    const auto playAndRecord = [&] (const char* into) {
        const auto stream = folder.getChildFile (juce::String (into) + "-stream.wav");
        const auto chat = folder.getChildFile (juce::String (into) + "-chat.wav");
        const auto recordStream = server.spawn ({ "pw-record", "--target", "talmir_cohera_stream", "--rate", "48000",
                                                  "--channels", "2", "--format", "f32", stream.getFullPathName() });
        const auto recordChat = server.spawn ({ "pw-record", "--target", "talmir_cohera_chat", "--rate", "48000",
                                                "--channels", "2", "--format", "f32", chat.getFullPathName() });
        // The endpoints send silence all the time: a recording that grows is linked and hears all the tone,
        // and one that grew by a further 300 ms after the tone ended has heard its end too.
        const auto grown = [] (const juce::File& file, juce::int64 bytes) { return file.getSize() > bytes; };
        constexpr juce::int64 bytesOf300Ms = 48000 * 3 / 10 * 2 * 4;
        EXPECT_TRUE (eventually ([&] { return grown (stream, 4096) && grown (chat, 4096); }, 15000)) << "the recorders never ran";
        EXPECT_EQ (PrivatePipeWire::waitFor (server.spawn ({ "pw-play", "--target", juce::String ("talmir_cohera_") + into,
                                                             tone.getFullPathName() }), 30000), 0);
        const auto streamBytes = stream.getSize(), chatBytes = chat.getSize();
        EXPECT_TRUE (eventually ([&] { return grown (stream, streamBytes + bytesOf300Ms) && grown (chat, chatBytes + bytesOf300Ms); },
                                 15000));
        PrivatePipeWire::finish (recordStream);
        PrivatePipeWire::finish (recordChat);
        return std::pair { loudestWindowDb (stream, streamAmplitude), loudestWindowDb (chat, 0.5f) };
    };

    const auto [musicOnStream, musicOnChat] = playAndRecord ("music");
    EXPECT_NEAR (musicOnStream, 0.0, 0.5) << "0.5 of a 0.5 sine at an input level of " << inputDb << " dB";
    EXPECT_GT (musicOnChat, -20.0) << "the chat source carries music";

    const auto [chatOnStream, chatOnChat] = playAndRecord ("chat");
    EXPECT_LT (chatOnChat, musicOnChat - 60.0) << "the chat source leaves out what chat sent";
    EXPECT_LT (chatOnStream, -60.0) << "the stream mix does not send chat";
}

namespace
{
/** Log lines that contain a text, heard while it lives. */
struct LogLines final : juce::Logger
{
    explicit LogLines (juce::String t) : text (std::move (t)) { juce::Logger::setCurrentLogger (this); }
    ~LogLines() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        if (message.contains (text))
            ++count;
    }
    juce::String text;
    std::atomic<int> count { 0 };
};

void configureDefault (PrivatePipeWire& server, const juce::String& key, const juce::String& name)
{
    if (name.isEmpty())
        server.run ({ "pw-metadata", "-n", "default", "-d", "0", key });
    else
        server.run ({ "pw-metadata", "-n", "default", "0", key, "{ \"name\": \"" + name + "\" }", "Spa:String:JSON" });
}
} // namespace

// A run that ended without its shutdown (a crash, SIGKILL) left our nodes as the defaults and its
// note of the user's ones: the next engine gives the user's back first, takes over as usual, and at
// its end gives back the user's choice, not nothing. A default the user changed since is left alone;
// a note that is no note is dropped without harm.
TEST (MixoraEngineOnPipeWire, TheDefaultsOfARunThatDidNotShutDownComeBack)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();
    const int sinkNode = makeNullNode (server, "mixora_users_sink", "media.class=Audio/Sink");
    const int otherNode = makeNullNode (server, "mixora_users_later_sink", "media.class=Audio/Sink");
    ASSERT_GE (sinkNode, 0);
    ASSERT_GE (otherNode, 0);

    struct Case
    {
        const char* label;
        const char* note;          // the file's text; null: none
        const char* sinkAtStart;   // what the ended run left configured
        const char* sinkAtEnd;     // what the new engine gives back at its end
    };
    const Case cases[] = {
        { "the note gives the user's sink back", "{\"sink\": \"mixora_users_sink\", \"source\": \"\"}", "talmir_cohera_system", "mixora_users_sink" },
        { "a sink the user chose since stays", "{\"sink\": \"mixora_users_sink\", \"source\": \"\"}", "mixora_users_later_sink", "mixora_users_later_sink" },
        { "without a note our leftover is forgotten", nullptr, "talmir_cohera_system", "" },
        { "a note that is no note is dropped", "{\"sink\": [1, 2", "talmir_cohera_system", "" },
        { "a note naming our own node gives nothing back", "{\"sink\": \"talmir_cohera_chat\", \"source\": \"\"}", "talmir_cohera_system", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        testsupport::TemporaryHome home;
        testsupport::ScriptedHidSystem hidSystem;
        testsupport::FakeAudioSystem cards;
        ApplicationSettings settings;
        LocalProperty<bool> suspended { false };
        const auto note = MixoraEngine::defaultDevicesRecordFile (settings);
        ASSERT_TRUE (note.getParentDirectory().createDirectory());
        if (c.note != nullptr)
        {
            ASSERT_TRUE (note.replaceWithText (c.note));
        }
        configureDefault (server, sinkKey, c.sinkAtStart);
        configureDefault (server, sourceKey, "talmir_cohera_stream");
        {
            MixoraEngine::Platform services;
            services.audioSystem = &cards;
            MixoraEngine engine (hidSystem, settings, suspended, nullptr, nullptr, std::move (services));
            ASSERT_TRUE (engine.isOnSoundServer());
            EXPECT_EQ (server.defaultMetadataName (sinkKey), "talmir_cohera_system");

            // While ours are the defaults, the note holds what the user had.
            const auto written = juce::JSON::parse (note.loadFileAsString());
            EXPECT_EQ (written.getProperty ("sink", "(none)").toString(), juce::String (c.sinkAtEnd));
            EXPECT_EQ (written.getProperty ("source", "(none)").toString(), "");
        }
        EXPECT_EQ (server.defaultMetadataName (sinkKey), c.sinkAtEnd);
        EXPECT_EQ (server.defaultMetadataName (sourceKey), "");
        EXPECT_FALSE (note.exists()) << "an orderly end removes the note";
    }

    configureDefault (server, sinkKey, "");
    removeCardStandIn (server, sinkNode);
    removeCardStandIn (server, otherNode);
}

// No server when the engine starts: it runs without endpoints, and a server that starts later gets
// the eight nodes within a few seconds, with our nodes as its defaults; the log says so once. They go
// with the engine.
TEST (MixoraEngineOnPipeWire, AServerThatStartsLaterIsTakenUp)
{
    PrivatePipeWire server; // of its own: it is stopped before the engine starts
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();
    ASSERT_TRUE (server.stopServer());

    testsupport::TemporaryHome home;
    testsupport::ScriptedHidSystem hidSystem;
    testsupport::FakeAudioSystem cards;
    ApplicationSettings settings;
    LocalProperty<bool> suspended { false };
    LogLines said ("PipeWire server started");
    {
        MixoraEngine::Platform services;
        services.audioSystem = &cards;
        MixoraEngine engine (hidSystem, settings, suspended, nullptr, nullptr, std::move (services));
        ASSERT_FALSE (engine.isOnSoundServer());
        EXPECT_FALSE (engine.getAggregateDevice().hasVirtualEndpoints());

        ASSERT_TRUE (server.startServer());
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return engine.isOnSoundServer(); }, 10000));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return ownNodes (server) == VirtualDriverClient::numEndpoints; }, 10000));
        EXPECT_TRUE (engine.getAggregateDevice().hasVirtualEndpoints());
        EXPECT_EQ (server.defaultMetadataName (sinkKey), "talmir_cohera_system");
        EXPECT_EQ (server.defaultMetadataName (sourceKey), "talmir_cohera_stream");

        // The clock runs the endpoints: a recording's counter moves.
        auto& recorder = engine.getRecorder();
        recorder.start();
        const auto before = recorder.getSampleCounter();
        EXPECT_TRUE (eventually ([&] { return recorder.getSampleCounter() > before; }, 3000));
        recorder.stop();
        testsupport::runMessageLoopFor (2500);
    }
    EXPECT_EQ (said.count.load(), 1);
    EXPECT_TRUE (eventually ([&] { return ownNodes (server) == 0; }));
    EXPECT_NE (server.defaultMetadataName (sinkKey), "talmir_cohera_system");
}
