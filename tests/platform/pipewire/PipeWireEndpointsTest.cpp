/*
 * Checks the eight virtual endpoints from outside, through the node list of a private PipeWire
 * server and the pw-play and pw-record tools. PipeWireRig opens the endpoints in this process, and
 * its tap supplies the tone for the sources and collects what arrives at the sinks. One test has a
 * separate host process hold the endpoints so that it can be killed. The last test hides the
 * server through the environment and expects the client to refuse calls quietly.
 */
#include <support/PipeWireRig.h>

#include <platform/pipewire/AudioServerChoice.h>

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <unistd.h>

using platform::audio::PipeWireVirtualDriver;
using testsupport::PrivatePipeWire;
using testsupport::ToneMeasure;

namespace
{
// The name is made unique on each call, so a folder left by an earlier run is not reused. The
// caller deletes it.
juce::File scratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-pw-test", "");
    folder.createDirectory();
    return folder;
}

// True once none of the eight names is listed. Callers poll it, because the server drops nodes in
// its own time after their owner has gone.
bool noNodeLeft (const PrivatePipeWire& server)
{
    for (int i = 0; i < 8; ++i)
        if (! server.nodesNamed (PipeWireVirtualDriver::nodeName (i)).isEmpty())
            return false;
    return true;
}
} // namespace

TEST (PipeWireEndpoints, EightNodesAsOtherProgramsSeeThem)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    {
        PipeWireRig rig (5);
        ASSERT_EQ (rig.opened, 8);
        EXPECT_EQ (rig.granted, 960u); // four times 240 frames: the client's block is the period
        EXPECT_EQ (rig.client->getEndpointName (4), "talmir_cohera_music");

        struct Expected
        {
            int index;
            const char* name;
            const char* description;
            const char* mediaClass;
        };
        const Expected expected[] = {
            { 0, "talmir_cohera_chat_source", "TALMIR COHERA Chat", "Audio/Source" },
            { 1, "talmir_cohera_stream", "TALMIR COHERA Stream", "Audio/Source" },
            { 2, "talmir_cohera_system", "TALMIR COHERA System", "Audio/Sink" },
            { 3, "talmir_cohera_chat", "TALMIR COHERA Chat", "Audio/Sink" },
            { 4, "talmir_cohera_music", "TALMIR COHERA Music", "Audio/Sink" },
            { 5, "talmir_cohera_game", "TALMIR COHERA Game", "Audio/Sink" },
            { 6, "talmir_cohera_browser", "TALMIR COHERA Browser", "Audio/Sink" },
            { 7, "talmir_cohera_virtual", "TALMIR COHERA Virtual", "Audio/Sink" },
        };

        // Waits for the last index of the table only; the loop below then expects each node to be
        // listed without waiting again.
        ASSERT_TRUE (eventually ([&] { return server.nodesNamed ("talmir_cohera_virtual").size() == 1; }));
        for (const auto& e : expected)
        {
            SCOPED_TRACE (e.name);
            const auto nodes = server.nodesNamed (e.name);
            ASSERT_EQ (nodes.size(), 1);
            const auto info = nodes[0]["info"];
            const auto props = info["props"];
            EXPECT_EQ (props["media.class"].toString(), e.mediaClass);
            EXPECT_EQ (props["node.description"].toString(), e.description);
            // 240 frames at 48000 Hz are 5 ms, a quarter of the 960 frames granted above.
            EXPECT_EQ (props["node.latency"].toString(), "240/48000");
            EXPECT_EQ (props["audio.rate"].toString(), "48000");
            EXPECT_EQ (props["audio.channels"].toString(), "2");
            // Follows the node's client id to a process id, which shows that the node belongs to
            // this process and not to another program with the same node name.
            EXPECT_EQ (server.processOfClient (static_cast<int> (props["client.id"])), static_cast<int> (::getpid()));
            EXPECT_EQ (PipeWireVirtualDriver::nodeDescription (e.index), e.description);

            // The ports the server made: two channels, FL and FR, in the endpoint's direction.
            const bool source = e.index < 2;
            // A source hands audio to the graph and so has output ports; a sink takes audio and
            // has input ports. Indices 0 and 1 are the sources.
            EXPECT_EQ (static_cast<int> (info[source ? "n-output-ports" : "n-input-ports"]), 2);
        }
    }
    EXPECT_TRUE (eventually ([&] { return noNodeLeft (server); }));
}

TEST (PipeWireEndpoints, NodesVanishWhenTheProgramIsKilled)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    // A process of its own is needed here, because SIGKILL gives it no chance to run destructors:
    // the nodes can only go because the server notices the lost connection.
    const auto host = server.spawn ({ MIXORA_PIPEWIRE_ENDPOINT_HOST });
    ASSERT_GT (host, 0);
    ASSERT_TRUE (eventually ([&] { return server.nodesNamed ("talmir_cohera_stream").size() == 1; }));
    ::kill (host, SIGKILL);
    // Reaps the killed child before the nodes are checked.
    PrivatePipeWire::waitFor (host, 5000);
    EXPECT_TRUE (eventually ([&] { return noNodeLeft (server); }));
}

// What programs play into a sink endpoint reaches the client's data callback unchanged, and what the
// callback writes into a source endpoint reaches a program that records it.
TEST (PipeWireEndpoints, TonesPassBothWays)
{
    auto& server = PrivatePipeWire::shared();
    ASSERT_TRUE (server.isRunning());
    const auto folder = scratchFolder();
    PipeWireRig rig;
    ASSERT_EQ (rig.opened, 8);
    ASSERT_TRUE (eventually ([&] { return server.nodesNamed ("talmir_cohera_stream").size() == 1; }));

    // This tone is what the source endpoints send, at half the amplitude of the one played into
    // the music sink, so the two directions cannot be mistaken for each other.
    rig.tap.setTone (1000.0, 0.25f);
    const auto recording = folder.getChildFile ("stream.wav");
    const auto recorder = server.spawn ({ "pw-record", "--target", "talmir_cohera_stream", "--rate", "48000", "--channels", "2",
                                          "--format", "f32", recording.getFullPathName() });

    const auto tone = makeTone (folder, 1000.0, 0.5f, 2.0);
    // The result is dropped on purpose: what endpoint 4 collected before the player starts is not
    // part of the measurement.
    rig.tap.take (4);
    EXPECT_EQ (PrivatePipeWire::waitFor (server.spawn ({ "pw-play", "--target", "talmir_cohera_music", tone.getFullPathName() }), 15000), 0);
    const auto music = rig.tap.take (4);
    // Endpoint 3 is the chat sink, which nobody plays into. Its silence shows that the music does
    // not leak into a neighbour.
    const auto chat = rig.tap.take (3);
    // The recorder has to end before its file is opened below, since the reader takes the length
    // from the file as it finds it.
    PrivatePipeWire::finish (recorder);

    const auto played = ToneMeasure::of (music, 2, 4800);
    // Half a decibel is about 6 %, so an amplitude between 0.472 and 0.530 passes for the 0.5
    // tone.
    EXPECT_NEAR (played.dbFromSine (0.5f), 0.0, 0.5);
    // 2 %: a cycle lost on a busy machine moves a window's crossings a little; a wrong rate
    // (44100 Hz read as 48000) moves them by 9 %.
    EXPECT_NEAR (played.frequency, 1000.0, 20.0);
    EXPECT_LT (ToneMeasure::of (chat, 2, 0).rms, 1e-6); // nothing played there
    EXPECT_GT (rig.tap.calls (4), 100u);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (recording.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    juce::AudioBuffer<float> recorded (2, static_cast<int> (reader->lengthInSamples));
    reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true);
    // The reader fills one array per channel, while ToneMeasure is given left and right samples in
    // turn, as the tap delivers them.
    std::vector<float> interleaved;
    for (int i = 0; i < recorded.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            interleaved.push_back (recorded.getSample (c, i));
    const auto streamed = ToneMeasure::of (interleaved, 2, 9600);
    EXPECT_NEAR (streamed.dbFromSine (0.25f), 0.0, 0.5);
    EXPECT_NEAR (streamed.frequency, 1000.0, 20.0);

    folder.deleteRecursively();
}

TEST (PipeWireEndpoints, WithoutAServerTheProgramRunsWithoutVirtualEndpoints)
{
    struct Log : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& message) override { lines.add (message); }
    } log;
    // JUCE keeps only the pointer, so the logger must be taken out again before log goes out of
    // scope.
    juce::Logger::setCurrentLogger (&log);

    const auto empty = scratchFolder();
    // Kept so that the tests after this one find the environment variable as it was. The empty
    // folder takes its place, and a PipeWire client looking there finds no socket.
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    ::unsetenv ("PIPEWIRE_RUNTIME_DIR");
    ::setenv ("XDG_RUNTIME_DIR", empty.getFullPathName().toRawUTF8(), 1);
    {
        auto choice = platform::audio::AudioServerChoice::choose();
        EXPECT_FALSE (choice.onPipeWire());
        EXPECT_EQ (choice.defaults, nullptr);
        // A client whose driver has no server must still be usable: opening returns false and a
        // name comes back empty.
        VirtualDriverClient client (std::move (choice.driver));
        std::uint32_t granted = 0;
        EXPECT_FALSE (client.openDevice());
        EXPECT_FALSE (client.openEndpoint (1, granted, nullptr));
        EXPECT_EQ (client.getEndpointName (4), "");
    }
    juce::Logger::setCurrentLogger (nullptr);
    ::setenv ("XDG_RUNTIME_DIR", runtime.toRawUTF8(), 1);
    // One line in total, although the device and an endpoint were both tried after the choice: the
    // missing server is not reported again for each call.
    EXPECT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains ("no PipeWire server")) << log.lines[0];
    empty.deleteRecursively();
}
