#include "SyncMultiClient.h"

#include <algorithm>

namespace
{
const uint8_t fullSyncRequest[] { 0xAD, 0x10, 0xA7, 0xB0 };
} // namespace

SyncMultiClient::Connection::~Connection() = default;

void SyncMultiClient::Connection::start (bool) {}

SyncMultiClient::SyncMultiClient() = default;

SyncMultiClient::~SyncMultiClient()
{
    // No connection may call into a client that is going away.
    for (auto& connection : connections)
    {
        connection->onAvailable = nullptr;
        connection->onUnavailable = nullptr;
        connection->onReceive = nullptr;
    }

    connections.clear();
}

void SyncMultiClient::send (const void* data, size_t size)
{
    if (! hasActive)
        return;

    juce::MemoryBlock message (data, size);
    connections[activeIndex]->send (message);
}

void SyncMultiClient::addConnection (std::shared_ptr<Connection> connection)
{
    if (connection == nullptr)
        return;

    const auto index = connections.size();
    connections.push_back (connection);
    available.push_back (false);

    connection->onAvailable = [this, index] { becameAvailable (index); };
    connection->onUnavailable = [this, index] { becameUnavailable (index); };
    connection->start (true);
}

bool SyncMultiClient::activateConnection (const std::shared_ptr<Connection>& connection)
{
    if (connection == nullptr)
        return false;

    const auto found = std::find (connections.begin(), connections.end(), connection);

    if (found == connections.end())
        return false;

    setActiveConnection ((size_t) std::distance (connections.begin(), found));
    return true;
}

void SyncMultiClient::setActiveConnection (size_t index)
{
    if (index >= connections.size() || ! available[index])
        return;

    if (hasActive)
    {
        if (activeIndex == index)
            return;

        autoSelect = false;
        dropActiveConnection();
    }

    auto& connection = connections[index];
    connection->onReceive = [this] (const juce::MemoryBlock& message) { receive (message.getData(), message.getSize()); };
    activeIndex = index;
    hasActive = true;

    juce::MemoryBlock request (fullSyncRequest, sizeof (fullSyncRequest));
    connection->send (request);
}

void SyncMultiClient::dropActiveConnection()
{
    synced = false;

    if (! hasActive)
        return;

    listeners.call ([] (Listener& l) { l.activeConnectionDropped(); });

    connections[activeIndex]->onReceive = nullptr;
    hasActive = false;

    if (! autoSelect)
    {
        autoSelect = true;
        return;
    }

    for (size_t i = 0; i < available.size(); ++i)
    {
        if (available[i])
        {
            setActiveConnection (i);
            return;
        }
    }
}

SyncMultiClient::Connection* SyncMultiClient::getActiveConnection() const noexcept
{
    return hasActive ? connections[activeIndex].get() : nullptr;
}

void SyncMultiClient::becameAvailable (size_t index)
{
    available[index] = true;

    if (! hasActive)
        setActiveConnection (index);
}

void SyncMultiClient::becameUnavailable (size_t index)
{
    available[index] = false;

    if (hasActive && activeIndex == index)
        dropActiveConnection();
}
