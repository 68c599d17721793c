#include <engine/MixoraEngine.h>

#include <support/FakeAudioSystem.h>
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
// sample counter keeps rising) and within 3 s of the restart the eight nodes are back.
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
    ASSERT_EQ (recorder.recordState.get(), MultiTrackRecorder::recording);

    const auto advances = [&] {
        const auto before = recorder.getSampleCounter();
        return eventually ([&] { return recorder.getSampleCounter() > before; }, 1000);
    };
    EXPECT_TRUE (advances());

    ASSERT_TRUE (server.stopServer());
    EXPECT_TRUE (eventually ([&] { return server.nodesNamed (PipeWireVirtualDriver::nodeName (4)).isEmpty(); }, 3000));
    EXPECT_TRUE (advances()) << "while the server is gone";

    ASSERT_TRUE (server.startServer());
    EXPECT_TRUE (eventually ([&] { return ownNodes (server) == VirtualDriverClient::numEndpoints; }, 3000));
    EXPECT_TRUE (advances()) << "after the restart";

    recorder.stop();
    EXPECT_TRUE (juce::File (recorder.getTakeFolder()).isDirectory());
}
