#pragma once

#include "SyncTree.h"
#include "SyncTreeClient.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

/** The mirror of a console's tree that the device session owns, fed by several transport
    connections (one per console link), of which one at a time is active. Activating a connection
    sends it the full-sync request; the console's answer gives the mirror its root. Outgoing changes
    go to the active connection only and are held back until a full sync has been adopted.
    Message thread only: connections, their availability and the flags are touched nowhere else. */
class SyncMultiClient : public SyncTreeClient,
                        public SyncTree
{
public:
    /** One transport link to a console. A concrete connection calls `onAvailable` when its link
        comes up, `onUnavailable` when it goes down and `onReceive` with each complete message; a
        message that arrives while `onReceive` is empty (the connection is not active) is discarded.
        The client sets and clears the three callbacks on the message thread, and a connection calls
        them only there; since handling a message may clear `onReceive`, call a copy of it. */
    class Connection
    {
    public:
        virtual ~Connection();

        /** Called with true when the connection is added to a client. */
        virtual void start (bool);

        /** Transmits one message to the console. */
        virtual void send (juce::MemoryBlock& message) = 0;

        std::function<void()> onAvailable;
        std::function<void()> onUnavailable;
        std::function<void (const juce::MemoryBlock&)> onReceive;
    };

    /** Hears that the active connection was dropped; called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void activeConnectionDropped() = 0;
    };

    SyncMultiClient();
    ~SyncMultiClient() override;

    /** Passes the message to the active connection; without one it is dropped. */
    void send (const void* data, size_t size) override;
    bool holdUntilFullSync() const override { return true; }

    /** Adds a connection for good; it becomes active when it reports itself available while no
        other connection is active. */
    void addConnection (std::shared_ptr<Connection> connection);

    /** Makes the connection active (when it is available) and requests a full sync through it.
        False only for an empty pointer or a connection that was never added. */
    bool activateConnection (const std::shared_ptr<Connection>& connection);

    void setActiveConnection (size_t index);
    void dropActiveConnection();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    bool hasActiveConnection() const noexcept { return hasActive; }
    /** The active connection, or null. */
    Connection* getActiveConnection() const noexcept;
    /** A copy of every connection ever added, in order of addition. */
    std::vector<std::shared_ptr<Connection>> getConnections() const { return connections; }
    bool isAvailable (size_t index) const noexcept { return index < available.size() && available[index]; }

private:
    void becameAvailable (size_t index);
    void becameUnavailable (size_t index);

    std::vector<std::shared_ptr<Connection>> connections;   // in order of addition; none removed
    std::vector<bool> available;                             // per connection
    size_t activeIndex = 0;                                  // valid while hasActive
    bool hasActive = false;
    juce::ListenerList<Listener> listeners;
    bool autoSelect = true;   // cleared for the one drop that a switch of connections makes

    JUCE_DECLARE_NON_COPYABLE (SyncMultiClient)
};
