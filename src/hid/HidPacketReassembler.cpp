#include "HidPacketReassembler.h"

#include "HidPacketiser.h"

#include <algorithm>

HidPacketReassembler::Result HidPacketReassembler::add (const void* data, std::size_t size)
{
    const auto* packet = static_cast<const std::uint8_t*> (data);
    size = std::min (size, HidPacketiser::packetSize);
    std::size_t offset = 0;

    if (expectedLength == 0)
    {
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < std::min<std::size_t> (size, 4); ++i)
            length |= std::uint32_t { packet[i] } << (8 * i);
        offset = HidPacketiser::lengthFieldSize;

        if (length > maxMessageLength)
        {
            reset();
            return Result::broken;
        }

        message.setSize (0);
        collected = 0;
        if (length == 0)
            return Result::complete;   // an empty message; the rest of the packet is padding
        // The announced length is bounded above, so it is reserved once here.
        message.setSize (length, false);
        expectedLength = length;
    }

    const auto remaining = expectedLength - collected;
    const auto available = size > offset ? size - offset : 0;
    const auto take = std::min<std::size_t> (remaining, available);
    message.copyFrom (packet + offset, static_cast<int> (collected), take);
    collected += take;

    if (collected < expectedLength)
        return Result::incomplete;

    // Whatever follows the message's end in this packet is padding, whatever it holds.
    expectedLength = 0;
    collected = 0;
    return Result::complete;
}

void HidPacketReassembler::reset()
{
    message.setSize (0);
    expectedLength = 0;
    collected = 0;
}
