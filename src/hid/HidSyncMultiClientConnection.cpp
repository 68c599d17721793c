#include "HidSyncMultiClientConnection.h"

#include "HidDevices.h"
#include "HidReports.h"

#include <sync/ThreadStop.h>

namespace
{
// How long the transmit thread waits for a packet when its queue is empty.
constexpr int idleWaitMs = 100;
// Between two packets of a burst the transmit thread gives the registry's map lock to the receive
// thread and the pollers for a moment, so a long message does not starve them.
constexpr int burstPauseMs = 1;
// How long the receive thread waits between looks for an absent device.
constexpr int absentDeviceWaitMs = 10;
} // namespace

HidSyncMultiClientConnection::HidSyncMultiClientConnection (HidDevices& r, int id) : deviceId (id), registry (r) {}

HidSyncMultiClientConnection::~HidSyncMultiClientConnection()
{
    // Never end the threads by force: the transmit thread may hold the registry's map lock through a
    // write of up to 2000 ms. Ask them to exit and wait.
    stopThreadsAndWait ({ &receiveThread, &transmitThread });
    cancelPendingUpdate();
}

void HidSyncMultiClientConnection::send (juce::MemoryBlock& message)
{
    bool first = true;
    packetiser.packetise (message.getData(), message.getSize(), [this, &first] (juce::MemoryBlock packet, bool isLast)
    {
        queuePacket (std::move (packet), std::exchange (first, false), isLast);
    });
}

void HidSyncMultiClientConnection::queuePacket (juce::MemoryBlock packet, bool startsMessage, bool endsMessage)
{
    if (! registry.getDeviceInfo (deviceId).has_value() || packet.getSize() != HidPacketiser::packetSize)
        return;
    {
        std::lock_guard guard (transmitLock);
        transmitQueue.push_back ({ std::move (packet), startsMessage, endsMessage });
    }
    transmitThread.notify();
}

void HidSyncMultiClientConnection::startLink()
{
    reassembler.reset();
    restartRequested = false;
    {
        std::lock_guard guard (receiveLock);
        receiveQueue.clear();
    }
    {
        std::lock_guard guard (transmitLock);
        transmitQueue.clear();
        discardingMessage = false;
    }

    // Threads of an earlier link that were asked to exit end within one write or one read; a thread
    // still exiting cannot be started again, so wait for it.
    for (juce::Thread* thread : { static_cast<juce::Thread*> (&transmitThread), static_cast<juce::Thread*> (&receiveThread) })
    {
        if (thread->isThreadRunning() && thread->threadShouldExit())
            thread->waitForThreadToExit (-1);
        if (! thread->isThreadRunning())
            thread->startThread (juce::Thread::Priority::high);
    }

    if (onAvailable)
        onAvailable();
}

void HidSyncMultiClientConnection::stopLink()
{
    transmitThread.stop();
    receiveThread.signalThreadShouldExit();
    cancelPendingUpdate();
    if (onUnavailable)
        onUnavailable();
}

bool HidSyncMultiClientConnection::isLinkRunning() const
{
    return transmitThread.isThreadRunning() && ! transmitThread.threadShouldExit()
        && receiveThread.isThreadRunning() && ! receiveThread.threadShouldExit();
}

void HidSyncMultiClientConnection::TransmitThread::stop()
{
    signalThreadShouldExit();
    notify();
}

void HidSyncMultiClientConnection::TransmitThread::run()
{
    while (! threadShouldExit())
    {
        std::optional<Packet> packet;
        bool more = false;
        {
            std::lock_guard guard (owner.transmitLock);
            // The rest of a message whose packet failed is not sent; packets may still be arriving.
            while (! owner.transmitQueue.empty() && owner.discardingMessage)
            {
                owner.discardingMessage = ! owner.transmitQueue.front().endsMessage;
                owner.transmitQueue.pop_front();
            }
            if (! owner.transmitQueue.empty())
            {
                packet = std::move (owner.transmitQueue.front());
                owner.transmitQueue.pop_front();
            }
            more = ! owner.transmitQueue.empty();
        }

        if (packet)
        {
            const auto written = owner.registry.writeReport (owner.deviceId, outputReportId,
                                                             static_cast<const std::uint8_t*> (packet->bytes.getData()),
                                                             static_cast<std::uint16_t> (packet->bytes.getSize()));
            // A lost packet of a message that spans several would shift the console's framing of every
            // later message; a lost one-packet message leaves the framing intact.
            if (! written && ! (packet->startsMessage && packet->endsMessage))
                owner.writeFailedInsideMessage (packet->endsMessage);
        }

        wait (more ? burstPauseMs : idleWaitMs);
    }
}

void HidSyncMultiClientConnection::writeFailedInsideMessage (bool failedPacketEndedMessage)
{
    {
        std::lock_guard guard (transmitLock);
        discardingMessage = ! failedPacketEndedMessage;
    }
    restartRequested = true;
    triggerAsyncUpdate();
}

void HidSyncMultiClientConnection::ReceiveThread::run()
{
    while (! threadShouldExit())
    {
        juce::MemoryBlock packet (HidPacketiser::packetSize, true);
        if (readConsoleReport (static_cast<std::uint8_t*> (packet.getData()), owner.deviceId, owner.registry))
        {
            {
                std::lock_guard guard (owner.receiveLock);
                owner.receiveQueue.push_back (std::move (packet));
            }
            owner.triggerAsyncUpdate();
        }
        else if (! owner.registry.getDeviceInfo (owner.deviceId).has_value())
        {
            // The device is gone until the link is stopped: do not spin on it.
            wait (absentDeviceWaitMs);
        }
    }
}

void HidSyncMultiClientConnection::handleAsyncUpdate()
{
    if (restartRequested.exchange (false))
    {
        restartLink();
        return;
    }

    for (;;)
    {
        juce::MemoryBlock packet;
        {
            std::lock_guard guard (receiveLock);
            if (receiveQueue.empty())
                return;
            packet = std::move (receiveQueue.front());
            receiveQueue.pop_front();
        }

        const auto result = reassembler.add (packet.getData(), packet.getSize());
        if (result == HidPacketReassembler::Result::complete)
        {
            // handling the message may clear or replace the callback: call a copy
            if (auto receive = onReceive)
                receive (reassembler.getMessage());
        }
        else if (result == HidPacketReassembler::Result::broken)
        {
            restartLink();
            return;
        }
    }
}

void HidSyncMultiClientConnection::restartLink()
{
    reassembler.reset();
    {
        std::lock_guard guard (receiveLock);
        receiveQueue.clear();
    }
    {
        std::lock_guard guard (transmitLock);
        transmitQueue.clear();
        discardingMessage = false;
    }
    if (onUnavailable)
        onUnavailable();
    if (onAvailable)
        onAvailable();
}
