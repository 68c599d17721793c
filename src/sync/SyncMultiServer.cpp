/*
 * Changes of the tree are encoded by `sync` and fanned out by `send`. Client messages enter
 * through `receiveFrom`, which answers one connection directly or passes the bytes to the
 * inherited `receive`.
 */
#include "SyncMultiServer.h"

#include <algorithm>

SyncMultiServer::Connection::~Connection() = default;

SyncMultiServer::SyncMultiServer (juce::ValueTree tree)
{
    root = std::move (tree);
    sync = std::make_unique<Sync> (root, *this);
    synced = true;   // the server's tree is the original: nothing waits for a full sync
}

SyncMultiServer::~SyncMultiServer()
{
    // The encoder was given this object, so it goes while `send` and the connection list still
    // exist.
    sync.reset();
    connections.clear();
}

void SyncMultiServer::send (const void* data, size_t size)
{
    // A connection may add or remove connections while it sends: walk a copy.
    const auto targets = connections;

    for (const auto& connection : targets)
    {
        // `Connection::send` takes a mutable block: a fresh one keeps one connection's edits out
        // of the next one's message.
        juce::MemoryBlock message (data, size);
        connection->send (message);
    }
}

void SyncMultiServer::addConnection (std::shared_ptr<Connection> connection)
{
    // A connection listed twice would get every message twice.
    if (connection != nullptr && std::find (connections.begin(), connections.end(), connection) == connections.end())
        connections.push_back (std::move (connection));
}

void SyncMultiServer::removeConnection (const std::shared_ptr<Connection>& connection)
{
    connections.erase (std::remove (connections.begin(), connections.end(), connection), connections.end());
}

void SyncMultiServer::sendFullSyncTo (Connection& connection)
{
    juce::MemoryOutputStream message (256);
    message.writeByte (2);
    root.writeToStream (message);
    auto block = message.getMemoryBlock();
    connection.send (block);
}

SyncMessageCheck::Result SyncMultiServer::receiveFrom (Connection& connection, const void* data, size_t size)
{
    // Caught before `receive`, whose answer goes out through `sync` rather than to this connection
    // alone.
    if (SyncMessageCheck::isFullSyncRequest (data, size))
    {
        sendFullSyncTo (connection);
        return SyncMessageCheck::Result::valid;
    }

    return receive (data, size);
}
