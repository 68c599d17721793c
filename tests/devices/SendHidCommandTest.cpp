/*
 * Runs sendHidCommand() against a scripted HID device and checks its result, the reply buffer and
 * the bytes written. The fixture plugs in one device and opens it through a registry, and send()
 * issues a fixed two-byte command with a chosen awaited reply byte and time-out. An exchange can
 * end with a matching reply, a failed write, the time-out or the loss of the device, and it holds
 * the registry's exchange lock while it waits. Tests that must act during the wait run send() on a
 * second thread.
 */
#include <devices/SendHidCommand.h>
#include <hid/HidDevices.h>
#include <support/MessageLoop.h>
#include <support/ScriptedHidSystem.h>

#include <BuildSettings.h>

#include <gtest/gtest.h>

#include <future>

using testsupport::Bytes;
using testsupport::ScriptedHidDevice;

namespace
{
class SendHidCommandTest : public ::testing::Test
{
protected:
    SendHidCommandTest()
    {
        ScriptedHidDevice::Description d;
        d.vendorId = BuildSettings::makerVendorId;
        d.productId = 8;
        d.serialNumber = "CMD";
        d.outputReportLength = 17;
        device = &system.plug (d);
        registry = std::make_unique<HidDevices> (system);
        id = makeHidDeviceId (d.vendorId, d.productId, d.serialNumber);
        handle = HidDevices::acquire (*registry, id);
    }

    HidCommandResult send (std::uint8_t expected, std::uint32_t timeoutMs, bool replyWanted = true)
    {
        const std::uint8_t payload[] { 0x40, 0x01 };
        // The buffer has 12 bytes but only 8 are offered, so 0xEE from index 8 on shows that the
        // capacity was kept.
        reply.fill (0xEE);
        return sendHidCommand (2, expected, payload, sizeof (payload), reply.data(), 8, id, *registry,
                               replyWanted, timeoutMs);
    }

    // Members are destroyed from the bottom up: the handle is given back first, then the registry
    // goes, then the system that the device was plugged into.
    testsupport::ScriptedHidSystem system;
    ScriptedHidDevice* device = nullptr;
    std::unique_ptr<HidDevices> registry;
    int id = 0;
    HidDevices::DeviceHandle handle;
    std::array<std::uint8_t, 12> reply {};
};
} // namespace

TEST_F (SendHidCommandTest, ReplyIsMatchedByItsFirstByte)
{
    // A foreign report longer than the reply comes first and is dropped.
    device->answer ({ 2, 0x40 }, { { { 1, 0x33, 9, 9, 9, 9, 9, 9 } }, { { 1, 0x41, 7, 8 }, 5 } });

    // Matching looks at the first byte after the report ID: 0x33 is passed over, 0x41 is accepted
    // and becomes reply[0].
    EXPECT_EQ (send (0x41, 2000), HidCommandResult::success);
    EXPECT_EQ (reply[0], 0x41);
    EXPECT_EQ (reply[1], 7);
    EXPECT_EQ (reply[2], 8);
    for (std::size_t i = 3; i < 8; ++i)
        EXPECT_EQ (reply[i], 0) << i << ": past the reply's own length, nothing of the dropped report";
    EXPECT_EQ (reply[8], 0xEE) << "nothing beyond the capacity";

    const auto log = device->getWrittenBytes();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0], (Bytes { 2, 0x40, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST_F (SendHidCommandTest, FailuresAreResults)
{
    struct Case { const char* name; std::function<void()> script; std::uint8_t awaited; std::uint32_t timeoutMs; bool replyWanted; HidCommandResult expected; };
    const Case cases[] {
        { "write fails", [this] { device->failWrites (1); }, 0x41, 500, true, HidCommandResult::writeFailed },
        { "silent device", [this] { device->setSilent (true); }, 0x41, 50, true, HidCommandResult::noReply },
        { "late beyond the time-out", [this] { device->setLateByMs (400); }, 0x41, 50, true, HidCommandResult::noReply },
        { "late within the time-out", [this] { device->setLateByMs (30); }, 0x41, 3000, true, HidCommandResult::success },
        { "no reply wanted", [this] { device->setSilent (true); }, 0x41, 50, false, HidCommandResult::success },
        { "another reply only", [] {}, 0x42, 100, true, HidCommandResult::noReply },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        device->setSilent (false);
        device->setLateByMs (0);
        c.script();
        device->answer ({ 2 }, { { { 1, 0x41 } } });
        EXPECT_EQ (send (c.awaited, c.timeoutMs, c.replyWanted), c.expected);
        // let late replies of this case arrive and drain them
        std::uint8_t sink[4];
        // The wait of 450 ms is longer than the 400 ms delay scripted above. Without the drain, a
        // late 0x41 could be taken as the answer to the next case's command.
        while (registry->readInputReport (id, sink, 4, 450)) {}
    }
}

// The device vanishes while the exchange waits: the scan removes it and the wait ends well before its
// time-out.
TEST_F (SendHidCommandTest, DeviceVanishingDuringTheWaitEndsIt)
{
    device->setSilent (true);
    device->vanishAfterNextWrite (20);

    auto result = std::async (std::launch::async, [this] { return send (0x41, 20000); });
    // This thread has to keep the message loop running for the removal to be noticed. The limit of
    // 15 s is below the 20 s time-out, so passing proves that the time-out did not end the wait.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
    {
        return result.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
    }, 15000));
    EXPECT_EQ (result.get(), HidCommandResult::noReply);
    EXPECT_FALSE (registry->getDeviceInfo (id).has_value());
}

TEST_F (SendHidCommandTest, HoldsTheExchangeLockForTheWholeExchange)
{
    auto result = std::async (std::launch::async, [this] { return send (0x41, 3000); });
    // Once the write is seen, the exchange is under way; no answer is scripted, so it stays open
    // until the report is pushed below.
    ASSERT_TRUE (device->waitForWrites (1, 3000));

    // While the reply is outstanding, another exchange cannot start.
    EXPECT_FALSE (registry->getExchangeLock().try_lock());
    device->pushInputReport ({ 1, 0x41 });
    EXPECT_EQ (result.get(), HidCommandResult::success);
    ASSERT_TRUE (registry->getExchangeLock().try_lock());
    registry->getExchangeLock().unlock();
}
