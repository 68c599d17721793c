// Arbitrary packet sequences from a console: the reassembler must never reserve more than its limit,
// never read or write out of bounds, and frame a clean message correctly after any breakage.

#include <hid/HidPacketReassembler.h>
#include <hid/HidPacketiser.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    HidPacketReassembler reassembler;

    // Byte 0 of each chunk gives the packet's length (short packets happen when a report is short).
    std::size_t pos = 0;
    while (pos < size)
    {
        const std::size_t declared = data[pos++];
        const std::size_t length = std::min (declared, size - pos);
        std::vector<std::uint8_t> packet (data + pos, data + pos + length);
        pos += length;

        const auto result = reassembler.add (packet.data(), packet.size());
        if (result == HidPacketReassembler::Result::complete
            && reassembler.getMessage().getSize() > HidPacketReassembler::maxMessageLength)
            std::abort();
    }

    // Whatever came before, a fresh start frames a packetised message exactly.
    reassembler.reset();
    const std::size_t messageSize = std::min<std::size_t> (size, 2000);
    HidPacketiser packetiser;
    bool complete = false;
    packetiser.packetise (data, messageSize, [&] (juce::MemoryBlock packet, bool isLast)
    {
        const auto result = reassembler.add (packet.getData(), packet.getSize());
        if ((result == HidPacketReassembler::Result::complete) != isLast)
            std::abort();
        complete = isLast;
    });
    if (messageSize > 0
        && (! complete || reassembler.getMessage().getSize() != messageSize
            || std::memcmp (reassembler.getMessage().getData(), data, messageSize) != 0))
        std::abort();
    return 0;
}
