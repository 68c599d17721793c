#include <firmware/catalogue/WirelessControlCommands.h>
#include <support/ScriptedHidRig.h>

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::ScriptedHidRig;

TEST (WirelessControlCommands, ModeCommandAwaitsOnlyTheOff)
{
    ScriptedHidRig rig;
    const auto unit = rig.plug (41);
    unit.device->setSilent (true);

    EXPECT_TRUE (sendWirelessModeCommand (unit.id, rig.registry(), true, false)) << "'Y' needs no reply";
    unit.device->failWrites (1);
    EXPECT_FALSE (sendWirelessModeCommand (unit.id, rig.registry(), true, false));

    unit.device->setSilent (false);
    unit.device->answer ({ 1, 'N', 0 }, { { { 1, 'N', 0x41 } } });
    unit.device->answer ({ 1, 'N', 1 }, { { { 1, 'N', 0x46 } } });
    EXPECT_TRUE (sendWirelessModeCommand (unit.id, rig.registry(), false, true));
    EXPECT_FALSE (sendWirelessModeCommand (unit.id, rig.registry(), false, false)) << "refused";
}

TEST (WirelessControlCommands, QueryBReadsTheValue)
{
    ScriptedHidRig rig;
    const auto unit = rig.plug (41);
    unit.device->answer ({ 1, 'B' }, { { { 1, 'B', 0x41, 1 } } });
    std::uint8_t value = 0;
    EXPECT_TRUE (sendWirelessQueryB (unit.id, value, rig.registry()));
    EXPECT_EQ (value, 1);
}

// Whether 'v' follows 'w', and what decides the outcome.
TEST (WirelessControlCommands, ProbeRules)
{
    struct Case
    {
        const char* label;
        std::optional<Bytes> wReply, vReply;
        bool result;
        std::vector<std::uint8_t> commands;
    };
    const Case cases[] {
        { "w ready", Bytes { 1, 'w', 0x41, 0 }, std::nullopt, true, { 'w' } },
        { "w not ready, v acknowledged", Bytes { 1, 'w', 0x41, 1 }, Bytes { 1, 'v', 0x41 }, true, { 'w', 'v' } },
        { "w refused, v acknowledged", Bytes { 1, 'w', 0x4E, 0 }, Bytes { 1, 'v', 0x41 }, true, { 'w', 'v' } },
        { "w silent, v refused", std::nullopt, Bytes { 1, 'v', 0x4E }, false, { 'w', 'v' } },
        { "w not ready, v silent", Bytes { 1, 'w', 0x41, 2 }, std::nullopt, false, { 'w', 'v' } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ScriptedHidRig rig;
        const auto unit = rig.plug (41);
        if (c.wReply)
            unit.device->answer ({ 1, 'w' }, { { *c.wReply } });
        if (c.vReply)
            unit.device->answer ({ 1, 'v' }, { { *c.vReply } });

        EXPECT_EQ (probeWirelessDevice (unit.id, rig.registry()), c.result);
        std::vector<std::uint8_t> commands;
        for (const auto& report : unit.device->getWrittenBytes())
            commands.push_back (report[1]);
        EXPECT_EQ (commands, c.commands);
    }
}
