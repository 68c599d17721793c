/*
 * Runs PipeWireDefaultDevices against a private PipeWire server and reads the outcome back from
 * that server's metadata. Each test first writes the two configured defaults with pw-metadata,
 * then lets the class take over, give back or clear them, and compares what the server holds
 * afterwards. The server is shared, so a default left behind would reach later tests; both tests
 * therefore set both keys before they look at anything.
 */
#include <support/PipeWireRig.h>

#include <platform/pipewire/PipeWireDefaultDevices.h>

#include <gtest/gtest.h>

using platform::audio::DataFlow;
using platform::audio::PipeWireDefaultDevices;
using testsupport::PrivatePipeWire;

namespace
{
const juce::String sinkKey ("default.configured.audio.sink");
const juce::String sourceKey ("default.configured.audio.source");

/** A null sink of the server's own, made with pw-cli, that lives until this goes. */
struct NullSink
{
    NullSink (PrivatePipeWire& s, juce::String n) : server (s), name (std::move (n))
    {
        // With object.linger the node outlives the pw-cli process that made it, so the destructor
        // has to destroy it by its id.
        server.run ({ "pw-cli", "create-node", "adapter",
                      "{ factory.name=support.null-audio-sink node.name=" + name
                          + " media.class=Audio/Sink object.linger=true audio.position=[ FL FR ] }" });
        // Waits until the server lists the node, since the tests name it as a default straight
        // afterwards.
        eventually ([&] { return server.nodesNamed (name).size() == 1; });
    }

    ~NullSink()
    {
        for (const auto& node : server.nodesNamed (name))
            server.run ({ "pw-cli", "destroy", node["id"].toString() });
    }

    PrivatePipeWire& server;
    juce::String name;
};

// Writes the default as pw-metadata stores it, a JSON object such as { "name": "x" } under subject
// 0. An empty node deletes the key, which is how a test says that nothing is configured.
void configure (PrivatePipeWire& server, const juce::String& key, const juce::String& node)
{
    if (node.isEmpty())
        server.run ({ "pw-metadata", "-n", "default", "-d", "0", key });
    else
        server.run ({ "pw-metadata", "-n", "default", "0", key, "{ \"name\": \"" + node + "\" }", "Spa:String:JSON" });
}
} // namespace

// The take-over while the program runs and the give-back at its end, as pw-metadata sees them.
TEST (PipeWireDefaultDevices, TakeOverAndGiveBack)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    NullSink sink (server, "mixora_test_null_sink");

    struct Case
    {
        const char* label;
        juce::String sinkBefore, sourceBefore;  // configured before the program starts
        juce::String sinkAfter, sourceAfter;    // configured after it ended
    };
    const Case cases[] = {
        { "a configured sink comes back, an unconfigured source is cleared again", sink.name, "", sink.name, "" },
        // A run that died left its own nodes configured: they are not given back.
        { "our own leftovers are not given back", "talmir_cohera_system", "talmir_cohera_stream", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        configure (server, sinkKey, c.sinkBefore);
        configure (server, sourceKey, c.sourceBefore);
        {
            // The inner scope ends the rig and the defaults object before the last two checks, so
            // those see the server as the program leaves it.
            PipeWireRig rig;
            PipeWireDefaultDevices defaults (std::make_shared<platform::audio::PipeWireConnection>());
            EXPECT_EQ (defaults.getConfigured (DataFlow::render), c.sinkBefore);
            // The sink comes first and the source second: index 2 is the system sink, index 1 the
            // stream source.
            defaults.takeOver (platform::audio::PipeWireVirtualDriver::nodeName (2), platform::audio::PipeWireVirtualDriver::nodeName (1));
            EXPECT_EQ (server.defaultMetadataName (sinkKey), "talmir_cohera_system");
            EXPECT_EQ (server.defaultMetadataName (sourceKey), "talmir_cohera_stream");
            defaults.restore();
        }
        EXPECT_EQ (server.defaultMetadataName (sinkKey), c.sinkAfter);
        EXPECT_EQ (server.defaultMetadataName (sourceKey), c.sourceAfter);
    }
}

TEST (PipeWireDefaultDevices, LeftoversOfADeadRunAreClearedAtStart)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    NullSink sink (server, "mixora_test_null_sink");
    configure (server, sinkKey, "talmir_cohera_system");  // no such node: its program died
    configure (server, sourceKey, sink.name);             // somebody else's: stays

    // This test makes no PipeWireRig, so it puts no endpoint nodes of its own on the server.
    auto connection = std::make_shared<platform::audio::PipeWireConnection>();
    PipeWireDefaultDevices defaults (connection);
    defaults.forgetMissingOwnDefaults();
    EXPECT_EQ (server.defaultMetadataName (sinkKey), "");
    EXPECT_EQ (server.defaultMetadataName (sourceKey), sink.name);
    // The sink named here goes with the test, so the key must not stay on the shared server.
    configure (server, sourceKey, "");
}
