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
        {
            if (std::any_of (packet + std::min (size, offset), packet + size, [] (auto b) { return b != 0; }))
                return Result::broken;
            return Result::complete;
        }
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

    // The message ended inside this packet: the rest must be padding.
    const bool padded = std::all_of (packet + offset + take, packet + size, [] (auto b) { return b == 0; });
    expectedLength = 0;
    collected = 0;
    if (! padded)
    {
        message.setSize (0);
        return Result::broken;
    }
    return Result::complete;
}

void HidPacketReassembler::reset()
{
    message.setSize (0);
    expectedLength = 0;
    collected = 0;
}
