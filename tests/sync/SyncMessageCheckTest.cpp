/*
 * Checks which byte messages SyncMessageCheck accepts and which reason it gives for the others.
 * Genuine messages come from a JUCE synchroniser that records edits of a sample tree; the tests
 * use them whole, cut short, and fed to a client. Bad ones are put together by hand from small
 * byte fragments with operator+ and repeat. The last test joins both kinds: the client gets a real
 * full sync first, because later changes need a tree to act on, and then bad messages that must
 * leave its tree and its link alone.
 */
#include <support/MemoryConnection.h>

#include <sync/SyncMessageCheck.h>
#include <sync/SyncMultiClient.h>

#include <gtest/gtest.h>

#include <vector>

using Result = SyncMessageCheck::Result;

namespace
{
using Bytes = std::vector<uint8_t>;

// Takes the left side by value, so a chain of + grows one temporary instead of copying it at each
// step, and x + x works because a is a separate copy.
Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

Bytes repeat (const Bytes& part, int times)
{
    Bytes out;
    // times must not be negative: the cast would turn -1 into a huge count and reserve would
    // throw.
    out.reserve (part.size() * (size_t) times);

    for (int i = 0; i < times; ++i)
        out.insert (out.end(), part.begin(), part.end());

    return out;
}

// Every kind of message, as JUCE's own synchroniser writes them.
struct Recorder : juce::ValueTreeSynchroniser
{
    explicit Recorder (const juce::ValueTree& t) : juce::ValueTreeSynchroniser (t) {}
    // The bytes are only good during the callback, so each message is copied into a block of its
    // own.
    void stateChanged (const void* d, size_t n) override { messages.emplace_back (d, n); }
    std::vector<juce::MemoryBlock> messages;
};

juce::ValueTree sampleConsole()
{
    juce::ValueTree console ("CONSOLE");
    juce::ValueTree mixer ("MIXER");
    console.appendChild (mixer, nullptr);

    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree channel ("CHANNEL");
        channel.setProperty ("fader", 0.25 * i, nullptr);
        channel.setProperty ("name", juce::String::fromUTF8 ("Kan\xc3\xa4l ") + juce::String (i), nullptr);
        channel.setProperty ("on", i % 2 == 0, nullptr);
        mixer.appendChild (channel, nullptr);
    }

    return console;
}

// Returns ten messages in a fixed order that another test indexes: 0 is the full sync, 1 to 5 set
// properties, 6 removes one, 7 adds a child, 8 moves a child and 9 removes one. A new edit in
// between shifts these positions.
std::vector<juce::MemoryBlock> realMessages()
{
    auto console = sampleConsole();
    Recorder recorder (console);
    recorder.sendFullSyncCallback();

    auto mixer = console.getChild (0);
    auto channel = mixer.getChild (1);
    channel.setProperty ("gain", 3, nullptr);
    channel.setProperty ("big", (juce::int64) 1 << 40, nullptr);
    channel.setProperty ("colour", "ff8000ff", nullptr);
    channel.setProperty ("blob", juce::MemoryBlock ("\x01\x02\x03", 3), nullptr);
    channel.setProperty ("list", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    // Channel 1 has "on" from sampleConsole; removing a property that is not there would record no
    // message.
    channel.removeProperty ("on", nullptr);
    mixer.appendChild (sampleConsole(), nullptr);
    mixer.moveChild (0, 2, nullptr);
    mixer.removeChild (1, nullptr);
    return recorder.messages;
}

// Fragments of JUCE's stream format. Names end with a zero byte. A count of 0 is the single byte
// 0; other counts start with the number of bytes that follow, lowest byte first, and the top bit
// of that first byte marks a negative: { 1, 3 } is 3, { 0x81, 1 } is -1.
const Bytes fullSync { 2 };
const Bytes nameA { 'A', 0 };
const Bytes propertyChangeAtRoot { 1, 0, 'p', 0 };   // type, no levels, property "p"
} // namespace

TEST (SyncMessageCheck, RealMessagesOfEveryKindPass)
{
    const auto messages = realMessages();
    ASSERT_EQ (messages.size(), 10u);

    for (size_t i = 0; i < messages.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (SyncMessageCheck::checkMessage (messages[i].getData(), messages[i].getSize()), Result::valid);
    }
}

TEST (SyncMessageCheck, EveryTruncationOfARealMessageIsRefused)
{
    for (const auto& message : realMessages())
    {
        // Starts at 1 because the empty message has its own row in the table below. A cut can fall
        // in different fields, so no particular reason is asked for.
        for (size_t length = 1; length < message.getSize(); ++length)
        {
            SCOPED_TRACE (juce::String (length) + " of " + juce::String (message.getSize()));
            EXPECT_NE (SyncMessageCheck::checkMessage (message.getData(), length), Result::valid);
        }
    }
}

TEST (SyncMessageCheck, HostileMessagesAreRefusedWithTheirReason)
{
    // Each round is five bytes: a node "A", no properties, one child. A decoder that recurses per
    // child would go 100000 calls deep. The innermost child is absent, so the depth has to be
    // reported before the end of the bytes is reached.
    const Bytes deepTree = fullSync + repeat (nameA + Bytes { 0, 1, 1 }, 100000);

    // A declared count is held against its limit before the bytes behind it are looked for: { 4,
    // 0x00, 0xc2, 0xeb, 0x0b } is 0x0bebc200, or 200000000 properties with none following, and the
    // answer is tooManyProperties, not truncated. The size of a value includes its type byte: { 1,
    // 5, 1, 0, 0 } announces five bytes, type 1 and the four of an int, but only three are there.
    const struct { const char* what; Bytes message; Result expected; } cases[] {
        { "empty", {}, Result::empty },
        { "2x10^8 properties in 8 bytes", fullSync + nameA + Bytes { 4, 0x00, 0xc2, 0xeb, 0x0b }, Result::tooManyProperties },
        { "2^31-1 children", fullSync + nameA + Bytes { 0, 4, 0xff, 0xff, 0xff, 0x7f }, Result::tooManyChildren },
        { "100000 levels of nesting", deepTree, Result::tooDeep },
        { "negative property count", fullSync + nameA + Bytes { 0x81, 1 }, Result::malformed },
        { "negative child count", fullSync + nameA + Bytes { 0, 0x81, 1 }, Result::malformed },
        { "five-byte count", fullSync + nameA + Bytes { 5, 1, 0, 0, 0, 0 }, Result::malformed },
        { "count past the int range", fullSync + nameA + Bytes { 4, 0, 0, 0, 0x80 }, Result::malformed },
        { "root without a type", fullSync + Bytes { 0, 0, 0 }, Result::malformed },
        { "child without a type", fullSync + nameA + Bytes { 0, 1, 2 } + nameA + Bytes { 0, 0 } + Bytes { 0, 0, 0 }, Result::malformed },
        { "empty property name", fullSync + nameA + Bytes { 1, 1, 0, 0 }, Result::malformed },
        { "type that is not UTF-8", fullSync + Bytes { 'A', 0xff, 0, 0, 0 }, Result::malformed },
        { "name without its end", fullSync + Bytes { 'A', 'B', 'C' }, Result::truncated },
        { "name longer than the limit", fullSync + Bytes (2000, 'n') + Bytes { 0, 0, 0 }, Result::nameTooLong },
        { "text value of 2 GB", propertyChangeAtRoot + Bytes { 4, 0xff, 0xff, 0xff, 0x7f, 5 }, Result::valueTooLong },
        { "binary value of 2 GB", propertyChangeAtRoot + Bytes { 4, 0xff, 0xff, 0xff, 0x7f, 8 }, Result::valueTooLong },
        { "text longer than the message", propertyChangeAtRoot + Bytes { 1, 10, 5, 'a', 0 }, Result::truncated },
        { "text that is not UTF-8", propertyChangeAtRoot + Bytes { 1, 4, 5, 0xc3, 0x28, 0 }, Result::malformed },
        { "negative value size", propertyChangeAtRoot + Bytes { 0x81, 1, 1 }, Result::malformed },
        { "int without its bytes", propertyChangeAtRoot + Bytes { 1, 5, 1, 0, 0 }, Result::truncated },
        { "array of 2^31-1 values", propertyChangeAtRoot + Bytes { 1, 6, 7, 4, 0xff, 0xff, 0xff, 0x7f }, Result::valueTooLong },
        { "arrays nested 1000 deep", propertyChangeAtRoot + repeat ({ 1, 6, 7, 1, 1 }, 1000), Result::tooDeep },
        { "path of 100 levels", Bytes { 1, 1, 100 } + repeat ({ 0 }, 100) + Bytes { 'p', 0, 0 }, Result::tooDeep },
        { "negative path index", Bytes { 4, 1, 1, 0x81, 1, 0 }, Result::malformed },
        { "added child nested past the limit", Bytes { 3, 1, 63 } + repeat ({ 0 }, 63) + Bytes { 0 } + nameA + Bytes { 0, 1, 1 } + nameA + Bytes { 0, 0 }, Result::tooDeep },
        { "child moved without its target", Bytes { 5, 0, 1, 0 }, Result::truncated },
        { "change type 0", Bytes { 0, 0 }, Result::unknownChange },
        { "change type 9", Bytes { 9, 0 }, Result::unknownChange },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (SyncMessageCheck::checkMessage (c.message.data(), c.message.size()), c.expected);
    }
}

TEST (SyncMessageCheck, LimitsAreInclusive)
{
    SyncMessageCheck::Limits limits;
    limits.maxDepth = 4;
    limits.maxNodes = 4;
    limits.maxPropertiesPerNode = 2;

    // Three rounds and a leaf make four nodes, each below the last, so this sits on maxDepth and
    // maxNodes at once.
    const Bytes fourDeep = fullSync + repeat (nameA + Bytes { 0, 1, 1 }, 3) + nameA + Bytes { 0, 0 };
    EXPECT_EQ (SyncMessageCheck::checkMessage (fourDeep.data(), fourDeep.size(), limits), Result::valid);

    // Five nodes break both limits; the depth is the one reported.
    const Bytes fiveDeep = fullSync + repeat (nameA + Bytes { 0, 1, 1 }, 4) + nameA + Bytes { 0, 0 };
    EXPECT_EQ (SyncMessageCheck::checkMessage (fiveDeep.data(), fiveDeep.size(), limits), Result::tooDeep);

    // The root and four children are five nodes but only two levels, which leaves maxNodes as the
    // limit that is hit.
    const Bytes fiveWide = fullSync + nameA + Bytes { 0, 1, 4 } + repeat (nameA + Bytes { 0, 0 }, 4);
    EXPECT_EQ (SyncMessageCheck::checkMessage (fiveWide.data(), fiveWide.size(), limits), Result::tooManyNodes);

    const Bytes threeProperties = fullSync + nameA + Bytes { 1, 3 } + repeat (nameA + Bytes { 0 }, 3) + Bytes { 0 };
    EXPECT_EQ (SyncMessageCheck::checkMessage (threeProperties.data(), threeProperties.size(), limits), Result::tooManyProperties);

    // Parentheses matter: this is maxMessageBytes + 1 bytes of value 2, where braces would make a
    // list of two. The check below runs with the default limits, which is where this untouched
    // field comes from.
    const Bytes oversized (limits.maxMessageBytes + 1, 2);
    EXPECT_EQ (SyncMessageCheck::checkMessage (oversized.data(), oversized.size()), Result::tooLarge);
}

TEST (SyncMessageCheck, FullSyncRequestIsExactlyFourBytes)
{
    const Bytes request { 0xAD, 0x10, 0xA7, 0xB0 };
    EXPECT_TRUE (SyncMessageCheck::isFullSyncRequest (request.data(), request.size()));

    const Bytes longer = request + Bytes { 0 };
    EXPECT_FALSE (SyncMessageCheck::isFullSyncRequest (longer.data(), longer.size()));
    EXPECT_FALSE (SyncMessageCheck::isFullSyncRequest (request.data(), 3));

    const Bytes other { 0xAD, 0x10, 0xA7, 0xB1 };
    EXPECT_FALSE (SyncMessageCheck::isFullSyncRequest (other.data(), other.size()));
}

// The client drops a refused message whole: the mirror stays as it was and nothing is sent.
TEST (SyncMessageCheck, ClientDropsRefusedMessagesWithItsTreeUnchanged)
{
    SyncMultiClient client;
    auto link = std::make_shared<testsupport::MemoryConnection>();
    client.addConnection (link);
    link->bringUp();

    const auto messages = realMessages();
    ASSERT_EQ (client.receive (messages[0].getData(), messages[0].getSize()), Result::valid);
    // A deep copy, since a plain ValueTree handle would share the client's live tree and compare
    // equal whatever happened to it.
    const auto before = client.getRoot().createCopy();
    const auto sentBefore = link->sent.size();

    // A change whose tail is cut off, so JUCE would apply part of it, and hostile ones.
    const auto& childAdded = messages[7];
    // The message ends with the last channel's "on" value, bytes 1, 1, 2, and its child count 0.
    // Dropping three bytes leaves a well-formed start that breaks off inside the size of that
    // value.
    const Bytes cutChild (static_cast<const uint8_t*> (childAdded.getData()),
                          static_cast<const uint8_t*> (childAdded.getData()) + childAdded.getSize() - 3);
    const Bytes hostile[] {
        cutChild,
        fullSync + nameA + Bytes { 4, 0x00, 0xc2, 0xeb, 0x0b },
        fullSync + repeat (nameA + Bytes { 0, 1, 1 }, 100000),
        Bytes { 1, 1, 0 } + Bytes { 'x', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8 },
        fullSync,
    };

    // The client is not reset between messages, so damage done by one would also show in the
    // rounds after it.
    for (const auto& message : hostile)
    {
        EXPECT_NE (client.receive (message.data(), message.size()), Result::valid);
        EXPECT_TRUE (client.getRoot().isEquivalentTo (before));
        EXPECT_EQ (link->sent.size(), sentBefore);
    }

    // The untouched message still applies.
    EXPECT_EQ (client.receive (childAdded.getData(), childAdded.getSize()), Result::valid);
    EXPECT_FALSE (client.getRoot().isEquivalentTo (before));
}
