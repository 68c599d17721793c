/*
 * Tests the functions that exchange command packets with a wireless unit: getting and setting
 * values, writing and reading the name field, and raw exchanges. A test scripts or queues the
 * unit's replies, calls a function and looks at its result, the output buffer and the log of
 * written reports. A reply is matched by its command and not by the request it answers, so it may
 * be queued before the call that takes it.
 */
#include "ExchangeTestSupport.h"

#include <devices/WirelessPackets.h>

using namespace exchangetest;

namespace
{
class WirelessPacketsTest : public ::testing::Test
{
protected:
    ScriptedHidRig rig;
    ScriptedHidRig::Plugged rx = rig.plug (31, 65, "rx");
    HidDevices& registry = rig.registry();
};

// Builds a name reply: report id, command and acknowledgement, then a field of 22 bytes. The
// argument may hold at most 22 bytes; the rest of the field keeps the fill value.
Bytes nameReply (const Bytes& field, std::uint8_t fill = 0)
{
    Bytes reply (3 + 22, fill);
    reply[0] = 9;
    reply[1] = 3;
    reply[2] = 0x41;
    std::copy (field.begin(), field.end(), reply.begin() + 3);
    return reply;
}
} // namespace

// The limit counts UTF-8 bytes, not characters: 7 characters of 3 bytes make 21 and pass, 11
// characters of 2 bytes make 22 and are refused.
TEST_F (WirelessPacketsTest, NameWriteFitsTwentyOneBytes)
{
    ScriptedHidRig::acknowledgeAll (*rx.device);
    const auto euro = juce::String::fromUTF8 ("\xe2\x82\xac");                                  // three bytes
    const auto twentyOne = euro.paddedRight (euro[0], 7);                                       // 21 bytes
    const auto twentyTwo = juce::String::fromUTF8 ("\xc3\xa9").paddedRight (0xe9, 11);         // 22 bytes
    ASSERT_EQ (twentyOne.getNumBytesAsUTF8(), 21u);
    ASSERT_EQ (twentyTwo.getNumBytesAsUTF8(), 22u);

    EXPECT_TRUE (writeWirelessName (registry, rx.id, 36, twentyOne, 3));
    const auto log = rx.device->getWrittenBytes();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (log[0].data() + 3), 21), twentyOne);
    EXPECT_EQ (log[0][3 + 21], 0) << "the field keeps a terminating zero";

    EXPECT_FALSE (writeWirelessName (registry, rx.id, 36, twentyTwo, 3));
    EXPECT_EQ (rx.device->getWrittenBytes().size(), 1u) << "nothing sent";
}

TEST_F (WirelessPacketsTest, NameReadRules)
{

    struct Case { const char* label; Bytes reply; const char* name; };
    // The last byte of the field counts as zero whatever arrives, so 22 letters give 21. A high
    // byte empties the name when it stands before the zero and is ignored behind it.
    const Case cases[] {
        { "plain", nameReply ({ 'M', 'i', 'c' }), "Mic" },
        { "unwritten field", nameReply ({}, 0x0F), "" },
        { "byte 0x80 before the zero", nameReply ({ 'M', 'i', 0x80, 'c' }), "" },
        { "high byte after the zero", nameReply ({ 'M', 'i', 0, 0xFF }), "Mi" },
        { "byte 21 forced to zero", nameReply (Bytes (22, 'a')), "aaaaaaaaaaaaaaaaaaaaa" },
        { "0x0F up to byte 20, other byte 21", [] { auto r = nameReply ({}, 0x0F); r[3 + 21] = 'x'; return r; }(), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        rx.device->pushInputReport (c.reply);
        // A start value that isn't empty shows that an empty name was really stored.
        juce::String name = "before";
        EXPECT_TRUE (readWirelessName (registry, rx.id, 36, name, 3));
        EXPECT_EQ (name, juce::String (c.name));
    }

    // Multi-byte characters are written but never read back as a name.
    const std::uint8_t utf8[] { 0xc3, 0xa9, 'x', 0 };
    EXPECT_EQ (decodeWirelessNameField (utf8, sizeof (utf8)), "");
}

TEST_F (WirelessPacketsTest, GetCopiesOnlyOnAcknowledgement)
{
    rx.device->answer ({ 9, 6 }, { { { 9, 6, 0x41, 1, 2, 3, 4, 5 } } });
    // Five bytes arrive and four are asked for; the 0xEE left in the last place shows that the
    // copy stops at the count.
    std::uint8_t out[5] { 0xEE, 0xEE, 0xEE, 0xEE, 0xEE };
    EXPECT_TRUE (sendWirelessGetCommand (registry, rx.id, 36, 6, out, 4, 0));
    EXPECT_EQ ((Bytes (out, out + 5)), (Bytes { 1, 2, 3, 4, 0xEE }));

    // A count that does not fit the packet sends nothing.
    rx.device->clearLog();
    // Command and flag take two bytes of the packet: 26 + 2 is over 27, and 35 + 2 is over 36.
    EXPECT_FALSE (sendWirelessGetCommand (registry, rx.id, 27, 6, out, 26, 0));
    EXPECT_FALSE (sendWirelessSetCommand (registry, rx.id, 36, 6, out, 35, 0));
    EXPECT_TRUE (rx.device->getWrittenBytes().empty());
}

// Replies carry no sequence number: a late answer to a timed-out get is taken by the next get of the
// same command, and answers to other commands met during a wait are dropped.
TEST_F (WirelessPacketsTest, LateReplyIsTakenByTheNextExchange)
{
    // The delay outlasts the first wait, so that get fails and leaves its output untouched.
    rx.device->answer ({ 9, 1 }, { { { 9, 1, 0x41, 0x11 }, 2300 } });
    std::uint8_t first = 0xEE, second = 0xEE;
    EXPECT_FALSE (sendWirelessGetCommand (registry, rx.id, 36, 1, &first, 1, 0));
    EXPECT_EQ (first, 0xEE);

    rx.device->pushInputReport ({ 9, 20, 0x41, 0x22 });
    EXPECT_TRUE (sendWirelessGetCommand (registry, rx.id, 36, 1, &second, 1, 0));
    EXPECT_EQ (second, 0x11);
}

TEST_F (WirelessPacketsTest, RawExchangesHandTheReplyOut)
{
    rx.device->answer ({ 9, 44 }, { { { 9, 44, 0x4E, 9 } } });
    rx.device->answer ({ 1, 'M' }, { { { 1, 'M', 0x41, 8 } } });

    std::uint8_t packet[36] { 44, 1 }, reply[36] {};
    EXPECT_TRUE (exchangeWirelessRaw (registry, rx.id, 36, packet, 250, reply)) << "no 'A' is asked for";
    // The report id is not part of the raw reply: byte 0 is the command, byte 1 the status.
    EXPECT_EQ ((Bytes (reply, reply + 4)), (Bytes { 44, 0x4E, 9, 0 }));

    WirelessPackets::ControlPayload reply1 {};
    EXPECT_TRUE (exchangeWirelessReport1 (registry, rx.id, { 'M', 3 }, reply1));
    EXPECT_EQ (reply1[2], 8);
}
