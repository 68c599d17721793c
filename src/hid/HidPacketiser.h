#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

/** Cuts console-link messages into fixed packets. The first packet of a message holds its length
    (unsigned 32-bit little-endian) and up to 251 message bytes, each later one up to 255; every packet
    is zero-padded to 255 bytes. An empty message gives no packet. */
class HidPacketiser
{
public:
    static constexpr std::size_t packetSize = 255;
    static constexpr std::size_t lengthFieldSize = 4;
    static constexpr std::size_t firstPacketPayload = packetSize - lengthFieldSize;

    /** Number of packets a message of this many bytes takes. */
    static std::size_t countPackets (std::size_t messageSize);

    /** Calls onPacket with each packet of the message in order, with whether it is the message's last.
        A message longer than 0xFFFFFFFF bytes gives no packet. */
    void packetise (const void* data, std::size_t size,
                    const std::function<void (juce::MemoryBlock packet, bool isLast)>& onPacket);

private:
    juce::MemoryOutputStream stream { packetSize };
};
