#pragma once

#include "SyncTree.h"
#include "SyncTreeServer.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The console's side of the tree exchange: it owns the tree, sends every change of it to every
    connection at once (nothing is held back) and answers a connection's full-sync request with a
    full sync to that connection alone. The program itself serves no tree; tests stand it in for a
    console. Message thread only. */
class SyncMultiServer : public SyncTreeServer,
                        public SyncTree
{
public:
    /** One link to a client; the server only sends through it. */
    class Connection
    {
    public:
        virtual ~Connection();

        /** Transmits one message to the client. */
        virtual void send (juce::MemoryBlock& message) = 0;
    };

    /** Serves tree: from now on each change of it becomes a change message to every connection. */
    explicit SyncMultiServer (juce::ValueTree tree);
    ~SyncMultiServer() override;

    /** A copy of the message goes to every connection. */
    void send (const void* data, size_t size) override;
    bool holdUntilFullSync() const override { return false; }

    void addConnection (std::shared_ptr<Connection> connection);
    void removeConnection (const std::shared_ptr<Connection>& connection);
    size_t getNumConnections() const noexcept { return connections.size(); }

    /** Sends the whole tree (the byte 2, then the tree) to one connection. */
    void sendFullSyncTo (Connection& connection);

    /** A message from a client on connection: its full-sync request is answered on that connection
        alone; anything else is applied to the tree as `receive` does, under the echo rule, so a
        client's change is sent to no connection. */
    SyncMessageCheck::Result receiveFrom (Connection& connection, const void* data, size_t size);

private:
    std::vector<std::shared_ptr<Connection>> connections;

    JUCE_DECLARE_NON_COPYABLE (SyncMultiServer)
};
