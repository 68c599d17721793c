#include <platform/audio/RealtimeScope.h>

#include <support/PipeWireRig.h>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using platform::audio::PipeWireVirtualDriver;
using testsupport::PrivatePipeWire;

namespace
{
/** Which endpoints the client reported started and stopped. */
struct StateLog
{
    std::mutex lock;
    std::set<int> started, stopped;

    static void state (void* context, int index, bool isStarted)
    {
        // Called inside the endpoint's real-time scope: the test's record (a lock, a set) is no part
        // of the real-time path.
        const platform::audio::RealtimeAllowance testRecord;
        auto* log = static_cast<StateLog*> (context);
        std::lock_guard guard (log->lock);
        (isStarted ? log->started : log->stopped).insert (index);
    }

    size_t count (bool ofStarted)
    {
        std::lock_guard guard (lock);
        return (ofStarted ? started : stopped).size();
    }

    void clear()
    {
        std::lock_guard guard (lock);
        started.clear();
        stopped.clear();
    }
};

bool allNodesListed (const PrivatePipeWire& server)
{
    for (int i = 0; i < 8; ++i)
        if (server.nodesNamed (PipeWireVirtualDriver::nodeName (i)).size() != 1)
            return false;
    return true;
}
} // namespace

// The server is stopped and started again under the running client: every endpoint reports stopped,
// the owner's calls never wait for the server meanwhile, and after the restart the eight nodes come
// back (the client retries every half second; a loaded machine is given time) and carry audio again.
TEST (PipeWireReconnect, EndpointsComeBackAfterAServerRestart)
{
    PrivatePipeWire server; // of its own: the others' server keeps running
    ASSERT_TRUE (server.isRunning());
    server.useInThisProcess();

    StateLog states;
    PipeWireRig rig (10, [&] (VirtualDriverClient& client) { client.setEndpointStateCallback (&StateLog::state, &states); });
    ASSERT_EQ (rig.opened, 8);
    // A server of its own starting on a loaded machine: its first nodes are given time.
    ASSERT_TRUE (eventually ([&] { return allNodesListed (server) && states.count (true) == 8; }, 15000));

    ASSERT_TRUE (server.stopServer());
    EXPECT_TRUE (eventually ([&] { return states.count (false) == 8; }, 15000));
    EXPECT_FALSE (rig.connection->isConnected());
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (rig.driver->hasNode (i));

    // While the server is gone the client's requests fail at once.
    const auto before = std::chrono::steady_clock::now();
    rig.client->closeEndpoint (7);
    std::uint32_t granted = 0;
    EXPECT_FALSE (rig.client->openEndpoint (7, granted, &rig.tap));
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::milliseconds (500));

    states.clear();
    ASSERT_TRUE (server.startServer());
    // The server has taken a node back once its stream runs; the tools confirm it after.
    EXPECT_TRUE (eventually ([&] {
        for (int i = 0; i < 7; ++i)
            if (! rig.driver->hasNode (i))
                return false;
        return true;
    }, 15000));
    EXPECT_TRUE (eventually ([&] {
        for (int i = 0; i < 7; ++i)
            if (server.nodesNamed (PipeWireVirtualDriver::nodeName (i)).size() != 1)
                return false;
        return true;
    }, 15000));
    EXPECT_EQ (rig.connection->getReconnections(), 1);
    EXPECT_TRUE (eventually ([&] { return states.count (true) == 7; }, 15000));

    // The endpoint closed during the loss opens again now; audio flows into the restored sinks.
    EXPECT_TRUE (rig.client->openEndpoint (7, granted, &rig.tap));
    EXPECT_TRUE (eventually ([&] { return allNodesListed (server); }, 15000));
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-pw-restart", "");
    folder.createDirectory();
    const auto tone = makeTone (folder, 1000.0, 0.5f, 1.0);
    rig.tap.take (4);
    EXPECT_EQ (PrivatePipeWire::waitFor (server.spawn ({ "pw-play", "--target", "talmir_cohera_music", tone.getFullPathName() }), 15000), 0);
    const auto music = testsupport::ToneMeasure::of (rig.tap.take (4), 2, 2400);
    EXPECT_NEAR (music.dbFromSine (0.5f), 0.0, 0.5);
    folder.deleteRecursively();
}
