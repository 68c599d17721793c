// Exchanges from several threads with devices of one registry never interleave: the commands that take
// the exchange lock themselves ('B', 'N', the probe) and sendHidCommand keep each write and its reply
// together, and each caller gets the reply to its own request.

#include "ExchangeTestSupport.h"

#include <devices/SendHidCommand.h>
#include <firmware/catalogue/WirelessControlCommands.h>

#include <algorithm>
#include <thread>

using namespace exchangetest;

TEST (ExchangeConcurrency, WritesAndRepliesStayInPairs)
{
    constexpr int replyDelayMs = 20;
    constexpr int rounds = 4;

    ScriptedHidRig rig;
    auto& registry = rig.registry();
    const auto first = rig.plug (31, 65, "first");
    const auto second = rig.plug (42, 65, "second");

    for (auto [plugged, tag] : { std::pair { first, std::uint8_t { 0xA1 } }, std::pair { second, std::uint8_t { 0xB2 } } })
    {
        auto& d = *plugged.device;
        d.answer ({ 1, 'B' }, { { { 1, 'B', 0x41, tag }, replyDelayMs } });
        d.answer ({ 1, 'N' }, { { { 1, 'N', 0x41 }, replyDelayMs } });
        d.answer ({ 1, 'w' }, { { { 1, 'w', 0x41, 1 }, replyDelayMs } }); // not ready: the probe goes on to 'v'
        d.answer ({ 1, 'v' }, { { { 1, 'v', 0x41 }, replyDelayMs } });
        d.answer ({ 9, 6 }, { { { 9, 6, 0x41, static_cast<std::uint8_t> (tag + 1) }, replyDelayMs } });
    }

    const auto controlCommands = [&] (int id, std::uint8_t expectedValue)
    {
        for (int i = 0; i < rounds; ++i)
        {
            std::uint8_t value = 0;
            EXPECT_TRUE (sendWirelessQueryB (id, value, registry));
            EXPECT_EQ (value, expectedValue);
            EXPECT_TRUE (sendWirelessModeCommand (id, registry, false, true));
            EXPECT_TRUE (probeWirelessDevice (id, registry));
        }
    };
    const auto plainCommands = [&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            const std::uint8_t packet[36] { 6, 1, 0 };
            std::uint8_t reply[36] {};
            EXPECT_EQ (sendHidCommand (9, 6, packet, sizeof (packet), reply, sizeof (reply), first.id, registry, true, 2000),
                       HidCommandResult::success);
            EXPECT_EQ (reply[2], 0xA2);
        }
    };

    std::thread a (controlCommands, first.id, std::uint8_t { 0xA1 });
    std::thread b (controlCommands, second.id, std::uint8_t { 0xB2 });
    std::thread c (plainCommands);
    a.join();
    b.join();
    c.join();

    auto log = first.device->getWrittenReports();
    const auto more = second.device->getWrittenReports();
    log.insert (log.end(), more.begin(), more.end());
    ASSERT_EQ (log.size(), static_cast<std::size_t> (2 * rounds * 4 + rounds));
    std::sort (log.begin(), log.end(), [] (const auto& x, const auto& y) { return x.time < y.time; });

    // A reply is readable only replyDelayMs after its write, and the next write waits for it.
    for (std::size_t i = 1; i < log.size(); ++i)
        EXPECT_GE (log[i].time - log[i - 1].time, std::chrono::milliseconds (replyDelayMs))
            << "write " << i << " (" << int (log[i].bytes[1]) << ") came inside the previous exchange";
}
