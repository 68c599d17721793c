#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The mirror of a console's tree that the device session owns, fed by several transport
    connections (one per console link), of which one at a time is active. */
class SyncMultiClient
{
public:
    /** One transport link to a console. A concrete connection calls `onAvailable` when its link
        comes up, `onUnavailable` when it goes down and `onReceive` with each complete message; a
        message that arrives while `onReceive` is empty (the connection is not active) is discarded.
        The client sets and clears the three callbacks on the message thread, and a connection calls
        them only there. */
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
};
