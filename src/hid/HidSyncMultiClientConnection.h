#pragma once

#include "HidPacketReassembler.h"
#include "HidPacketiser.h"

#include <sync/SyncMultiClient.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

class HidDevices;

/** Carries a console's tree messages over its HID interface: each message is cut into 255-byte
    packets that the "HidSyncTxThread" writes as output report 3; the "HidSyncRxThread" collects input
    report 4 packets, which the message thread joins into messages again.

    The transmit thread writes the packet at hand, then waits up to 100 ms for the next wake-up, so
    the console sees at most one packet per wake-up or per 100 ms.

    A broken link (a peer length beyond the limit, a joined message that the tree's bounds check
    refuses, or a failed write inside a message) drops the partial message and restarts the link:
    the connection reports itself unavailable and available again, so the client tree asks the
    console for a full sync. After a lost or doubled packet the next length read is almost always
    beyond the limit or the message malformed, so the link finds its framing again this way. */
class HidSyncMultiClientConnection : public SyncMultiClient::Connection, private juce::AsyncUpdater
{
public:
    static constexpr std::uint8_t outputReportId = 3;

    HidSyncMultiClientConnection (HidDevices& registry, int deviceId);
    ~HidSyncMultiClientConnection() override;

    /** Packetises the message and queues its packets; packets for an absent device are dropped.
        Message thread. */
    void send (juce::MemoryBlock& message) override;

    /** Forgets any half-received message, empties both queues and starts both threads (waiting first
        for threads of an earlier link to end), then reports the link available. Message thread. */
    void startLink();

    /** Asks both threads to exit without waiting for them and reports the link unavailable. Message
        thread. */
    void stopLink();

    /** Whether both threads run and have not been asked to exit. */
    bool isLinkRunning() const;

    int getDeviceId() const { return deviceId; }

    /** Packets queued and not yet taken by the transmit thread. Any thread. */
    std::size_t getNumQueuedPackets() const;

private:
    struct Packet
    {
        juce::MemoryBlock bytes;
        bool startsMessage = true;
        bool endsMessage = true;
    };

    class TransmitThread : public juce::Thread
    {
    public:
        explicit TransmitThread (HidSyncMultiClientConnection& c) : juce::Thread ("HidSyncTxThread"), owner (c) {}
        void run() override;
        /** Ask to exit and wake the thread from its wait. */
        void stop();

    private:
        HidSyncMultiClientConnection& owner;
    };

    class ReceiveThread : public juce::Thread
    {
    public:
        explicit ReceiveThread (HidSyncMultiClientConnection& c) : juce::Thread ("HidSyncRxThread"), owner (c) {}
        void run() override;

    private:
        HidSyncMultiClientConnection& owner;
    };

    void handleAsyncUpdate() override;
    void queuePacket (juce::MemoryBlock packet, bool startsMessage, bool endsMessage);
    void writeFailedInsideMessage (bool failedPacketEndedMessage);
    void restartLink();

    const int deviceId;
    HidDevices& registry;

    // Receive thread appends, message thread takes.
    std::mutex receiveLock;
    std::deque<juce::MemoryBlock> receiveQueue;

    // Message thread appends, transmit thread takes.
    mutable std::mutex transmitLock;
    std::deque<Packet> transmitQueue;
    // Set by the transmit thread after a packet inside a message failed: the rest of that message is
    // dropped. Guarded by transmitLock.
    bool discardingMessage = false;

    // Set by the transmit thread when a packet inside a message failed; the message thread restarts the
    // link in its next update.
    std::atomic<bool> restartRequested { false };

    // Message thread only.
    HidPacketiser packetiser;
    HidPacketReassembler reassembler;

    TransmitThread transmitThread { *this };
    ReceiveThread receiveThread { *this };

    JUCE_DECLARE_NON_COPYABLE (HidSyncMultiClientConnection)
};
