/*
 * Checks the wireless command functions against a scripted device: which bytes they write, which
 * replies they wait for and what they return. Each case plugs a fresh device, scripts its answers
 * by the first bytes of the report it receives, then calls one function through the registry. A
 * reply carries the report id, the command's letter, a status where 'A' (0x41) means accepted, and
 * then any value.
 */
#include <firmware/catalogue/WirelessControlCommands.h>
#include <support/ScriptedHidRig.h>

#include <gtest/gtest.h>

#include <functional>

using testsupport::Bytes;
using testsupport::ScriptedHidRig;

TEST (WirelessControlCommands, ModeCommandAwaitsOnlyTheOff)
{
    ScriptedHidRig rig;
    const auto unit = rig.plug (41);
    // With a silent device, success shows that 'Y' waits for nothing; the failing write below is
    // then the only thing that can make it fail.
    unit.device->setSilent (true);

    EXPECT_TRUE (sendWirelessModeCommand (unit.id, rig.registry(), true, false)) << "'Y' needs no reply";
    unit.device->failWrites (1);
    EXPECT_FALSE (sendWirelessModeCommand (unit.id, rig.registry(), true, false));

    unit.device->setSilent (false);
    // The flag goes out inverted: true is sent as parameter 0, which is accepted here, and false
    // as 1, which is refused. The two answers therefore tell the calls below apart.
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
    // Starts at 0 so that the 1 can only come from the reply's fourth byte.
    std::uint8_t value = 0;
    EXPECT_TRUE (sendWirelessQueryB (unit.id, value, rig.registry()));
    EXPECT_EQ (value, 1);
}

// Whether 'v' follows 'w', and what decides the outcome.
TEST (WirelessControlCommands, ProbeRules)
{
    // 'w' settles the probe only when it is accepted and its value is 0. Otherwise 'v' follows and
    // its answer alone decides, so a refused 'w' can still end in success.
    struct Case
    {
        const char* label;
        // An empty reply is never scripted, which leaves the device silent for that letter.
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
        // Byte 0 is the report id, so the letter is byte 1.
        for (const auto& report : unit.device->getWrittenBytes())
            commands.push_back (report[1]);
        EXPECT_EQ (commands, c.commands);
    }
}

// Every command goes out as report 1: the letter, its parameters and zeros to the report's length.
TEST (WirelessControlCommands, WritesTheCommandBytes)
{
    struct Case
    {
        const char* label;
        std::function<void (int, HidDevices&)> call;
        // Listed without the trailing zeros, which are added before comparing.
        std::vector<Bytes> written;
    };
    const Case cases[] {
        { "query", [] (int id, HidDevices& r) { std::uint8_t v = 0; sendWirelessQuery (id, '6', v, r); }, { { 1, '6' } } },
        { "query B", [] (int id, HidDevices& r) { std::uint8_t v = 0; sendWirelessQueryB (id, v, r); }, { { 1, 'B' } } },
        { "mode on", [] (int id, HidDevices& r) { sendWirelessModeCommand (id, r, true, true); }, { { 1, 'Y', 0 } } },
        { "mode on, flag off", [] (int id, HidDevices& r) { sendWirelessModeCommand (id, r, true, false); }, { { 1, 'Y', 1 } } },
        { "mode off", [] (int id, HidDevices& r) { sendWirelessModeCommand (id, r, false, true); }, { { 1, 'N', 0 } } },
        { "probe", [] (int id, HidDevices& r) { probeWirelessDevice (id, r); }, { { 1, 'w' }, { 1, 'v' } } },
        { "command with a parameter", [] (int id, HidDevices& r) { WirelessReply reply {}; sendWirelessCommand ('O', id, 100, r, reply, { 1 }); },
          { { 1, 'O', 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ScriptedHidRig rig;
        const auto unit = rig.plug (41);
        // A refusal answers the commands that wait for a reply, and it makes the probe go on from
        // 'w' to 'v', which is why that case lists two reports.
        ScriptedHidRig::refuseAll (*unit.device);
        c.call (unit.id, rig.registry());

        auto expected = c.written;
        // Fills up to the 65 bytes of the output report: { 1, 'B' } gains 63 zeros.
        for (auto& report : expected)
            report.resize (65, 0);
        EXPECT_EQ (unit.device->getWrittenBytes(), expected);
    }
}

// A command that awaits a reply is acknowledged only by a reply to that letter with 'A'; the ones
// that await none ('R', 'Y', 'Z') succeed once written.
TEST (WirelessControlCommands, CommandOutcomes)
{
    ScriptedHidRig rig;
    const auto unit = rig.plug (41);
    // The first reply carries 'A' but belongs to 'x', so taking it would report success with the
    // wrong content.
    unit.device->answer ({ 1, 'S' }, { { { 1, 'x', 'A' } }, { { 1, 'S', 'A', 7 } } });
    unit.device->answer ({ 1, 'h' }, { { { 1, 'h', 'N' } } });

    WirelessReply reply {};
    EXPECT_TRUE (sendWirelessCommand ('S', unit.id, 2000, rig.registry(), reply));
    // The device sent the 7 as its fourth byte; it is at index 2 because reply leaves out the
    // report id and starts with the letter.
    EXPECT_EQ (reply[2], 7) << "the reply to another letter was passed over";
    EXPECT_FALSE (sendWirelessCommand ('h', unit.id, 2000, rig.registry(), reply));
    // No answer is scripted for these three, so waiting for one would make them fail.
    for (const std::uint8_t command : { std::uint8_t { 'R' }, std::uint8_t { 'Y' }, std::uint8_t { 'Z' } })
        EXPECT_TRUE (sendWirelessCommand (command, unit.id, 2000, rig.registry(), reply)) << command;
    EXPECT_FALSE (sendWirelessCommand ('O', unit.id, 2000, rig.registry(), reply, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }))
        << "more than 15 parameters";
}
