#include "HidTestFixture.h"

#include <hid/HidPacketiser.h>
#include <hid/HidSyncMultiClientConnection.h>
#include <support/MessageLoop.h>

#include <chrono>
#include <random>

using namespace hidtest;

namespace
{
const Bytes fullSyncRequest { 0xAD, 0x10, 0xA7, 0xB0 };

juce::MemoryBlock block (const Bytes& bytes) { return juce::MemoryBlock (bytes.data(), bytes.size()); }

Bytes bytesOf (const juce::MemoryBlock& b)
{
    const auto* p = static_cast<const std::uint8_t*> (b.getData());
    return Bytes (p, p + b.getSize());
}

/** A full sync of exactly size bytes (a tree whose one property is a block of random bytes): the link
    hands on only messages that the tree's bounds check takes. */
Bytes treeMessage (std::size_t size, std::mt19937& random)
{
    for (std::size_t payload = size > 40 ? size - 40 : 0; payload <= size; ++payload)
    {
        juce::MemoryBlock bytes (payload);
        for (std::size_t i = 0; i < payload; ++i)
            static_cast<std::uint8_t*> (bytes.getData())[i] = static_cast<std::uint8_t> (random());

        juce::ValueTree tree ("T");
        tree.setProperty ("b", bytes, nullptr);
        juce::MemoryOutputStream out;
        out.writeByte (2);
        tree.writeToStream (out);
        if (out.getDataSize() == size)
            return bytesOf (out.getMemoryBlock());
    }

    ADD_FAILURE() << "no tree message of " << size << " bytes";
    return {};
}

/** The input report that carries one packet. */
Bytes inputReport (const juce::MemoryBlock& packet)
{
    Bytes input { 4 };
    const auto bytes = bytesOf (packet);
    input.insert (input.end(), bytes.begin(), bytes.end());
    return input;
}

/** A console that sends back every packet it is given, as the console's own packets. */
class ConsoleLinkTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        auto d = describe (console, "LINK");
        d.outputReportLength = 256;
        device = &system.plug (d);
        makeRegistry();
        id = makeHidDeviceId (maker, console, "LINK");
        handle = HidDevices::acquire (*registry, id);
        connection = std::make_shared<HidSyncMultiClientConnection> (*registry, id);
        connection->onAvailable = [this] { ++available; };
        connection->onUnavailable = [this] { ++unavailable; };
        connection->onReceive = [this] (const juce::MemoryBlock& m) { received.push_back (bytesOf (m)); };
    }

    void TearDown() override { connection.reset(); }

    void loopBack()
    {
        device->onWrite ([this] (const Bytes& report)
        {
            if (report[0] == 3)
            {
                Bytes input (report.begin(), report.begin() + 256);
                input[0] = 4;
                device->pushInputReport (std::move (input));
            }
        });
    }

    /** The packets the device was given, without the report id. */
    std::vector<Bytes> writtenPackets() const
    {
        std::vector<Bytes> packets;
        for (const auto& r : device->getWrittenBytes())
            if (r.size() == 256 && r[0] == 3)
                packets.emplace_back (r.begin() + 1, r.end());
        return packets;
    }

    ScriptedHidDevice* device = nullptr;
    int id = 0;
    HidDevices::DeviceHandle handle;
    std::shared_ptr<HidSyncMultiClientConnection> connection;
    int available = 0, unavailable = 0;
    std::vector<Bytes> received;
};
} // namespace

TEST_F (ConsoleLinkTest, MessagesRoundTripThroughALoopback)
{
    loopBack();
    connection->startLink();
    EXPECT_EQ (available, 1);

    // The link writes about one packet per 100 ms, so the messages stay short.
    std::mt19937 random (99);
    std::vector<Bytes> sent { fullSyncRequest };
    auto request = block (fullSyncRequest);
    connection->send (request);
    for (std::size_t size : { std::size_t { 30 }, std::size_t { 251 }, std::size_t { 252 }, std::size_t { 507 },
                              std::size_t { 100 } + random() % 1000 })
    {
        const auto message = treeMessage (size, random);
        auto m = block (message);
        connection->send (m);
        sent.push_back (message);
    }

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == sent.size(); }, 60000));
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_TRUE (received[i] == sent[i]) << "message " << i << " of " << sent[i].size() << " bytes";
    EXPECT_EQ (unavailable, 0);
}

TEST_F (ConsoleLinkTest, PacketsOnTheWireAreWrittenAsReport3)
{
    connection->startLink();
    auto m = block (Bytes (300, 0x42));
    connection->send (m);
    ASSERT_TRUE (device->waitForWrites (2, 10000));
    const auto packets = writtenPackets();
    ASSERT_EQ (packets.size(), 2u);
    EXPECT_EQ (Bytes (packets[0].begin(), packets[0].begin() + 4), (Bytes { 44, 1, 0, 0 }));
    EXPECT_EQ (packets[1][48], 0x42);
    EXPECT_EQ (packets[1][49], 0);
}

// stopLink then startLink at once: the old threads are still ending; both must run again and the
// link's full-sync request must reach the console.
TEST_F (ConsoleLinkTest, RestartAtOnceLeavesBothThreadsRunning)
{
    connection->onAvailable = [this] { ++available; auto m = block (fullSyncRequest); connection->send (m); };
    connection->startLink();
    ASSERT_TRUE (device->waitForWrites (1, 10000));

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        device->clearLog();
        connection->stopLink();
        connection->startLink();
        EXPECT_TRUE (connection->isLinkRunning());
        ASSERT_TRUE (device->waitForWrites (1, 10000));
        const auto packets = writtenPackets();
        ASSERT_FALSE (packets.empty());
        EXPECT_EQ (Bytes (packets[0].begin(), packets[0].begin() + 8), (Bytes { 4, 0, 0, 0, 0xAD, 0x10, 0xA7, 0xB0 }));
    }
    EXPECT_EQ (available, 6);
    EXPECT_EQ (unavailable, 5);
}

TEST_F (ConsoleLinkTest, PacketsForAnAbsentDeviceAreDropped)
{
    connection->startLink();
    device->unplug();
    registry->rescan();
    auto m = block (Bytes (10, 1));
    connection->send (m);

    auto d = describe (console, "LINK");
    d.outputReportLength = 256;
    auto& back = system.plug (d);
    registry->rescan();
    auto newHandle = HidDevices::acquire (*registry, id);
    auto m2 = block (Bytes (10, 2));
    connection->send (m2);
    ASSERT_TRUE (back.waitForWrites (1, 10000));
    testsupport::runMessageLoopFor (150);
    const auto written = back.getWrittenBytes();
    ASSERT_EQ (written.size(), 1u) << "the packet queued while the device was away was not kept";
    EXPECT_EQ (written[0][5], 2);
}

// A write that fails inside a multi-packet message: the rest of it is not sent, and the link restarts
// so the client asks for a full sync.
TEST_F (ConsoleLinkTest, FailedWriteInsideAMessageRestartsTheLink)
{
    connection->startLink();
    auto single = block (Bytes (5, 9));
    device->failWrites (1);
    connection->send (single);
    testsupport::runMessageLoopFor (200);
    EXPECT_EQ (unavailable, 0) << "a lost one-packet message does not break the framing";

    device->clearLog();
    device->failWrites (0);
    device->onWrite ([this] (const Bytes&) { device->failWrites (1); }); // the second packet fails
    auto big = block (Bytes (1000, 7)); // four packets
    connection->send (big);

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return unavailable == 1 && available == 2; }, 10000));
    testsupport::runMessageLoopFor (300);
    EXPECT_EQ (writtenPackets().size(), 1u) << "the rest of the broken message was dropped";
}

// The console announces 4 GiB: the link refuses it without reserving memory, restarts, and frames the
// next message cleanly.
TEST_F (ConsoleLinkTest, ABrokenIncomingMessageRestartsTheLink)
{
    connection->startLink();

    Bytes bogus (256, 0);
    bogus[0] = 4;
    bogus[1] = bogus[2] = bogus[3] = bogus[4] = 0xFF;
    device->pushInputReport (bogus);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return unavailable == 1 && available == 2; }, 10000));

    HidPacketiser packetiser;
    packetiser.packetise (fullSyncRequest.data(), fullSyncRequest.size(), [this] (juce::MemoryBlock packet, bool)
    {
        device->pushInputReport (inputReport (packet));
    });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == 1; }, 10000));
    EXPECT_EQ (received[0], fullSyncRequest);
}

// Padding is ignored whatever it holds; a lost packet joins the next message's first packet into a
// message the tree's check refuses, and that restarts the link.
TEST_F (ConsoleLinkTest, PaddingIsIgnoredAndARefusedMessageRestartsTheLink)
{
    connection->startLink();
    std::mt19937 random (5);
    HidPacketiser packetiser;
    auto packetsOf = [&] (const Bytes& message) {
        std::vector<juce::MemoryBlock> packets;
        packetiser.packetise (message.data(), message.size(), [&] (juce::MemoryBlock p, bool) { packets.push_back (p); });
        return packets;
    };

    // One message with padding of 0xEE, and an empty one padded the same way.
    auto padded = packetsOf (fullSyncRequest)[0];
    for (std::size_t i = 8; i < padded.getSize(); ++i)
        padded[i] = (char) 0xEE;
    device->pushInputReport (inputReport (padded));
    juce::MemoryBlock empty (255, true);
    for (std::size_t i = 4; i < empty.getSize(); ++i)
        empty[i] = (char) 0xEE;
    device->pushInputReport (inputReport (empty));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == 2; }, 10000));
    EXPECT_EQ (received[0], fullSyncRequest);
    EXPECT_EQ (received[1], Bytes {});
    EXPECT_EQ (unavailable, 0);

    // The middle packet of three is lost: the next message's first packet completes a broken one.
    const auto three = packetsOf (treeMessage (600, random));
    const auto next = packetsOf (treeMessage (100, random));
    for (const auto* packet : { &three[0], &three[2], &next[0] })
        device->pushInputReport (inputReport (*packet));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return unavailable == 1 && available == 2; }, 10000));
    EXPECT_EQ (received.size(), 2u) << "the broken message was handed on";

    // Framed cleanly again from the next first packet on.
    const auto after = treeMessage (100, random);
    device->pushInputReport (inputReport (packetsOf (after)[0]));
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == 3; }, 10000));
    EXPECT_EQ (received[2], after);
}

// After each packet the transmit thread waits for a wake-up or 100 ms. Once every packet of a message
// is queued (and so every wake-up given), at most one more packet goes at once; each further one
// waits out the 100 ms.
TEST_F (ConsoleLinkTest, TransmitThreadPacesThePackets)
{
    connection->startLink();
    std::mt19937 random (8);
    auto m = block (treeMessage (251 + 9 * 255, random));   // ten packets
    connection->send (m);
    const auto queued = std::chrono::steady_clock::now();
    ASSERT_TRUE (device->waitForWrites (10, 20000));

    std::vector<testsupport::SteadyTime> after;
    for (const auto& r : device->getWrittenReports())
        if (r.time > queued)
            after.push_back (r.time);

    int quick = 0;
    for (std::size_t i = 1; i < after.size(); ++i)
        if (after[i] - after[i - 1] < std::chrono::milliseconds (90))
            ++quick;

    EXPECT_LE (quick, 1) << after.size() << " packets written after the message was queued";
}

TEST_F (ConsoleLinkTest, StartLinkForgetsAHalfReceivedMessage)
{
    connection->startLink();
    Bytes first (256, 0);
    first[0] = 4;
    first[2] = 0x10; // a 4096-byte message whose rest never comes
    device->pushInputReport (first);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return device->isDrained(); }, 10000));
    testsupport::runMessageLoopFor (50);

    connection->stopLink();
    connection->startLink();

    Bytes small (256, 0);
    small[0] = 4;
    small[1] = 4;
    std::copy (fullSyncRequest.begin(), fullSyncRequest.end(), small.begin() + 5);
    device->pushInputReport (small);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == 1; }, 10000));
    EXPECT_EQ (received[0], fullSyncRequest);
}
