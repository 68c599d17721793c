#include <support/ConsoleRig.h>
#include <support/MemoryConnection.h>
#include <support/MessageLoop.h>

#include <sync/SyncMultiClient.h>
#include <sync/SyncMultiServer.h>
#include <sync/SyncProperty.h>

#include <gtest/gtest.h>

using testsupport::MemoryConnection;
using testsupport::node;

namespace
{
const juce::Identifier SYSTEM ("SYSTEM"), level ("level");

/** The server's end of one in-memory link: what the server sends goes straight to the client's end. */
struct ServerEnd : SyncMultiServer::Connection
{
    void send (juce::MemoryBlock& message) override
    {
        sent.push_back (message);
        client->deliver (message);
    }

    std::shared_ptr<MemoryConnection> client;
    std::vector<juce::MemoryBlock> sent;
};

/** A client mirror joined to the server by one link. */
struct Client
{
    Client (SyncMultiServer& server)
    {
        serverEnd->client = link;
        link->toPeer = [&server, end = serverEnd.get()] (const juce::MemoryBlock& m) { server.receiveFrom (*end, m.getData(), m.getSize()); };
        server.addConnection (serverEnd);
        mirror.addConnection (link);
    }

    SyncMultiClient mirror;
    std::shared_ptr<MemoryConnection> link = std::make_shared<MemoryConnection>();
    std::shared_ptr<ServerEnd> serverEnd = std::make_shared<ServerEnd>();
};
} // namespace

// Our own server in the console's place: the request is answered on the asking link alone, changes go
// both ways and neither side echoes what it applies.
TEST (SyncMultiServer, ServesClientsAsAConsoleDoes)
{
    const auto tree = node ("CONSOLE", {}, { node (SYSTEM, { { level, 3 } }) });
    SyncMultiServer server (tree);
    EXPECT_FALSE (server.holdUntilFullSync());

    Client first (server), second (server);
    first.link->bringUp();
    ASSERT_TRUE (first.mirror.isSynced());
    EXPECT_TRUE (first.mirror.getRoot().isEquivalentTo (tree));
    EXPECT_EQ (second.serverEnd->sent.size(), 0u) << "a full sync went to a link that did not ask";

    second.link->bringUp();
    ASSERT_TRUE (second.mirror.isSynced());
    EXPECT_EQ (first.serverEnd->sent.size(), 1u);

    // A change of the server's tree reaches every client once; the clients send nothing back.
    tree.getChild (0).setProperty (level, 7, nullptr);
    for (auto* c : { &first, &second })
    {
        EXPECT_EQ ((int) c->mirror.getRoot().getChild (0)[level], 7);
        EXPECT_EQ (c->link->sent.size(), 1u) << "only the request, no echo";
    }

    // A client's change reaches the server's tree, and the server does not send it back.
    testsupport::runMessageLoopFor (20);   // the typed property binds on the adopted root's announcement
    SyncProperty<int> value (&first.mirror, { SYSTEM }, level, 0);
    value.set (9);
    EXPECT_EQ ((int) tree.getChild (0)[level], 9);
    EXPECT_EQ (first.serverEnd->sent.size(), 2u);

    // A request from a synced mirror's peer side: the server answers the asking link only.
    const auto before = second.serverEnd->sent.size();
    first.link->bringDown();
    first.link->bringUp();
    EXPECT_EQ (first.serverEnd->sent.size(), 3u);
    EXPECT_EQ (second.serverEnd->sent.size(), before);
    EXPECT_TRUE (first.mirror.getRoot().isEquivalentTo (tree));

    // A client's change is applied under the echo rule, so it is not passed on to the other client.
    EXPECT_EQ ((int) second.mirror.getRoot().getChild (0)[level], 7);

    server.removeConnection (second.serverEnd);
    tree.getChild (0).setProperty (level, 11, nullptr);
    EXPECT_EQ ((int) second.mirror.getRoot().getChild (0)[level], 7);
    EXPECT_EQ ((int) first.mirror.getRoot().getChild (0)[level], 11);
}
