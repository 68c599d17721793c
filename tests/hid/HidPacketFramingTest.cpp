/*
 * Checks how a message is cut into 255-byte packets and joined again. The first packet starts with
 * the message length in four bytes, low byte first, and zeros fill the last packet. The cutting is
 * compared with an independent plain version of the layout, so a mistake in the packetiser can't
 * hide in its own expected values. The joining tests then feed packets from that packetiser, or
 * hand-made ones, to the reassembler and check the result of its add calls.
 */
#include <hid/HidPacketReassembler.h>
#include <hid/HidPacketiser.h>

#include <gtest/gtest.h>

#include <random>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// The generator is taken by reference so that successive calls continue one sequence, while the
// fixed seeds in the tests make a failure repeatable.
Bytes randomBytes (std::size_t size, std::mt19937& random)
{
    Bytes bytes (size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t> (random());
    return bytes;
}

// The packet layout written out plainly, byte by byte.
std::vector<Bytes> expectedPackets (const Bytes& message)
{
    std::vector<Bytes> packets;
    std::size_t next = 0;
    // An empty message never enters the loop, so it gives no packets at all, not one packet with a
    // zero length.
    while (next < message.size())
    {
        Bytes packet (255, 0);
        std::size_t at = 0;
        if (packets.empty())
        {
            const auto n = static_cast<std::uint32_t> (message.size());
            packet[0] = n & 0xFF;
            packet[1] = (n >> 8) & 0xFF;
            packet[2] = (n >> 16) & 0xFF;
            packet[3] = (n >> 24) & 0xFF;
            at = 4;
        }
        while (at < 255 && next < message.size())
            packet[at++] = message[next++];
        packets.push_back (packet);
    }
    return packets;
}

// The callback's block is a by-value parameter that ends with the call, so its bytes are copied
// out.
std::vector<Bytes> packetise (const Bytes& message, std::vector<bool>* lastFlags = nullptr)
{
    HidPacketiser packetiser;
    std::vector<Bytes> packets;
    packetiser.packetise (message.data(), message.size(), [&] (juce::MemoryBlock packet, bool isLast)
    {
        const auto* p = static_cast<const std::uint8_t*> (packet.getData());
        packets.emplace_back (p, p + packet.getSize());
        if (lastFlags != nullptr)
            lastFlags->push_back (isLast);
    });
    return packets;
}
} // namespace

TEST (HidPacketiser, PacketCountsAndBytes)
{
    std::mt19937 random (7);
    // The sizes sit on both sides of each packet boundary: 251 bytes fill the first packet after
    // its length, 506 (251 + 255) fill two and 761 fill three, so 252, 507 and 762 each spill one
    // byte into another packet.
    for (std::size_t size : { 0u, 1u, 250u, 251u, 252u, 506u, 507u, 761u, 762u, 5000u })
    {
        SCOPED_TRACE (size);
        const auto message = randomBytes (size, random);
        std::vector<bool> last;
        const auto packets = packetise (message, &last);
        EXPECT_EQ (packets, expectedPackets (message));
        EXPECT_EQ (packets.size(), HidPacketiser::countPackets (size));
        for (std::size_t i = 0; i < last.size(); ++i)
            EXPECT_EQ (last[i], i + 1 == last.size());
    }
    EXPECT_EQ (HidPacketiser::countPackets (0), 0u);
    EXPECT_EQ (HidPacketiser::countPackets (251), 1u);
    EXPECT_EQ (HidPacketiser::countPackets (252), 2u);
    EXPECT_EQ (HidPacketiser::countPackets (507), 3u);

    // 252 bytes: the second packet holds one message byte and 254 zeros.
    const auto two = packetise (Bytes (252, 0xAB));
    ASSERT_EQ (two.size(), 2u);
    EXPECT_EQ (two[1][0], 0xAB);
    EXPECT_EQ (std::count (two[1].begin() + 1, two[1].end(), 0), 254);
}

TEST (HidPacketReassembler, JoinsPacketisedMessages)
{
    std::mt19937 random (11);
    // One reassembler takes every message in turn, so leftovers from a finished message would
    // spoil the next. 70000 is 0x11170, which needs the third length byte.
    HidPacketReassembler reassembler;
    for (std::size_t size : { 1u, 251u, 252u, 507u, 70000u })
    {
        SCOPED_TRACE (size);
        const auto message = randomBytes (size, random);
        const auto packets = packetise (message);
        for (std::size_t i = 0; i < packets.size(); ++i)
        {
            const auto result = reassembler.add (packets[i].data(), packets[i].size());
            ASSERT_EQ (result, i + 1 == packets.size() ? HidPacketReassembler::Result::complete
                                                       : HidPacketReassembler::Result::incomplete);
        }
        const auto& got = reassembler.getMessage();
        EXPECT_EQ (Bytes (static_cast<const std::uint8_t*> (got.getData()),
                          static_cast<const std::uint8_t*> (got.getData()) + got.getSize()), message);
    }

    // The packetiser makes no packet for an empty message, so the zero length is built by hand; it
    // completes at once.
    const Bytes empty (255, 0);
    EXPECT_EQ (reassembler.add (empty.data(), empty.size()), HidPacketReassembler::Result::complete);
    EXPECT_EQ (reassembler.getMessage().getSize(), 0u);
}

TEST (HidPacketReassembler, OnlyAnOversizedLengthBreaksTheFraming)
{
    using Result = HidPacketReassembler::Result;
    std::mt19937 random (3);

    struct Case { const char* name; std::vector<Bytes> packets; Result last; };
    // 600 bytes split as 251 + 255 + 94. Without the middle packet, 506 bytes have been gathered
    // after the third, and the first 94 bytes of the next packet, its length included, make up the
    // 600.
    const auto three = packetise (randomBytes (600, random));
    const auto next = packetise (randomBytes (100, random));

    Bytes huge (255, 0);
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
    Bytes overLimit (255, 0);
    // One past the limit catches a check that is off by one, which 0xFFFFFFFF would not.
    const auto limit = HidPacketReassembler::maxMessageLength + 1;
    for (int i = 0; i < 4; ++i)
        overLimit[(size_t) i] = static_cast<std::uint8_t> (limit >> (8 * i));
    // The 100-byte message ends at index 103, so index 254 is padding.
    Bytes dirtyPadding = next[0];
    dirtyPadding[254] = 1;
    Bytes emptyWithPadding (255, 0xEE);
    emptyWithPadding[0] = emptyWithPadding[1] = emptyWithPadding[2] = emptyWithPadding[3] = 0;

    const Case cases[] {
        // The peer announces 4 GiB: refused before anything is reserved (an ASan build would fail the
        // allocation).
        { "length 0xFFFFFFFF", { huge }, Result::broken },
        { "length above the limit", { overLimit }, Result::broken },
        // Padding is never looked at, whatever it holds.
        { "non-zero padding", { dirtyPadding }, Result::complete },
        { "empty message, non-zero padding", { emptyWithPadding }, Result::complete },
        // A lost middle packet makes the next message's first packet the end of this one: the joined
        // bytes are complete here; the link's check of the message finds the break.
        { "lost packet", { three[0], three[2], next[0] }, Result::complete },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HidPacketReassembler reassembler;
        // Only the result of a case's last packet is compared.
        Result result = Result::incomplete;
        for (const auto& p : c.packets)
            result = reassembler.add (p.data(), p.size());
        EXPECT_EQ (result, c.last);
        EXPECT_FALSE (reassembler.isInProgress());

        // After a break the next message frames cleanly again.
        EXPECT_EQ (reassembler.add (next[0].data(), next[0].size()), Result::complete);
    }
}
