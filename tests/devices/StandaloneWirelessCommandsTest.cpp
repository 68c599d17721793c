/*
 * Checks three standalone commands against scripted devices: what they return, what they write to
 * the output argument and what they send. Replies are queued before each call, and outputs start
 * at a value that reveals whether they were written.
 */
#include "ExchangeTestSupport.h"

#include <devices/StandaloneWirelessCommands.h>

using namespace exchangetest;

TEST (QueryBatteryLow, ByProductAndReply)
{
    ScriptedHidRig rig;

    // The units of one kit family and devices that are not wireless have no check.
    for (std::uint16_t productId : { 105, 106, 21 })
    {
        const auto unit = rig.plug (productId, 65, "B" + juce::String (productId));
        // Starts true, so the false below must come from the call, which succeeds without sending
        // anything.
        bool low = true;
        EXPECT_TRUE (queryBatteryLow (low, rig.registry(), unit.id)) << productId;
        EXPECT_FALSE (low);
        EXPECT_TRUE (unit.device->getWrittenBytes().empty());
    }

    const auto tx = rig.plug (41, 37, "tx");
    for (auto [level, expectLow] : { std::pair { 4, true }, std::pair { 5, false }, std::pair { 0, true }, std::pair { 255, false } })
    {
        // The fourth byte is the level: 4 and below count as low, 5 and above do not.
        tx.device->pushInputReport ({ 9, 0, 0x41, static_cast<std::uint8_t> (level) });
        bool low = ! expectLow;
        EXPECT_TRUE (queryBatteryLow (low, rig.registry(), tx.id));
        EXPECT_EQ (low, expectLow) << level;
    }

    // An absent device has no battery state to report.
    const auto gone = rig.plug (41, 37, "gone");
    rig.remove (gone);
    // A failed query must leave this value alone.
    bool low = true;
    EXPECT_FALSE (queryBatteryLow (low, rig.registry(), gone.id));
    EXPECT_TRUE (low);
}

TEST (QueryVolumeSerial, WrittenOnlyWithAcknowledgement)
{
    ScriptedHidRig rig;
    const auto tx = rig.plug (30, 65, "tx");

    std::uint32_t serial = 7;
    tx.device->pushInputReport ({ 15, 0, 0x4E, 0, 0x44, 0x33, 0x22, 0x11 });
    EXPECT_FALSE (queryVolumeSerial (tx.id, rig.registry(), serial));
    EXPECT_EQ (serial, 7u);

    // Only the third byte differs from the refused reply. The serial is little-endian: 44 33 22 11
    // gives 0x11223344.
    tx.device->pushInputReport ({ 15, 0, 0x41, 0, 0x44, 0x33, 0x22, 0x11 });
    EXPECT_TRUE (queryVolumeSerial (tx.id, rig.registry(), serial));
    EXPECT_EQ (serial, 0x11223344u);
}

TEST (SendMassStorageCommand, SucceedsOnTheWriteAlone)
{
    ScriptedHidRig rig;
    const auto tx = rig.plug (30, 65, "tx");
    // No reply will come, so success can rest only on the write.
    tx.device->setSilent (true);
    EXPECT_TRUE (sendMassStorageCommand (tx.id, rig.registry()));
    tx.device->failWrites (1);
    EXPECT_FALSE (sendMassStorageCommand (tx.id, rig.registry()));
    // The failed write is not recorded, leaving just the first.
    EXPECT_EQ (tx.device->getWrittenBytes().size(), 1u);
}
