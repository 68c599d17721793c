#include "HidTestFixture.h"

#include <hid/HidPacketiser.h>
#include <hid/HidSyncMultiClientConnection.h>
#include <support/MessageLoop.h>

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

    std::mt19937 random (99);
    std::vector<Bytes> sent;
    for (std::size_t size : { std::size_t { 1 }, std::size_t { 251 }, std::size_t { 252 }, std::size_t { 507 },
                              std::size_t (random() % 20000), std::size_t (random() % 200000), std::size_t { 1 } << 20 })
    {
        Bytes message (size);
        for (auto& b : message)
            b = static_cast<std::uint8_t> (random());
        auto m = block (message);
        connection->send (m);
        sent.push_back (message);
    }

    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == sent.size(); }, 100000));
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
    packetiser.packetise ("hello", 5, [this] (juce::MemoryBlock packet, bool)
    {
        Bytes input { 4 };
        const auto bytes = bytesOf (packet);
        input.insert (input.end(), bytes.begin(), bytes.end());
        device->pushInputReport (input);
    });
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == 1; }, 10000));
    EXPECT_EQ (received[0], (Bytes { 'h', 'e', 'l', 'l', 'o' }));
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
    small[1] = 1;
    small[5] = 0x77;
    device->pushInputReport (small);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return received.size() == 1; }, 10000));
    EXPECT_EQ (received[0], Bytes { 0x77 });
}
