// Every exchange writes exactly the output report the protocol tables give, built independently by a
// Python script: report id, payload, zero padding to the device's output-report length.

#include "ExchangeTestSupport.h"

#include <devices/StandaloneWirelessCommands.h>
#include <devices/WirelessPackets.h>
#include <devices/usb/ProcessingExchange.h>
#include <devices/usb/UsbMicParameters.h>
#include <firmware/catalogue/WirelessControlCommands.h>

#include <functional>
#include <map>

using namespace exchangetest;

// The script's output is the oracle: one line per case, holding the case name, a tab and the
// report in hex. Each case then runs one exchange against a scripted device that has already been
// told how to answer, and the single report it wrote is compared with the line of the same name.
TEST (ExchangeReports, EqualTheProtocolTables)
{
    std::map<juce::String, Bytes> expected;
    // Splits at the first tab only, so a line "Q", tab, "0102" becomes the key "Q" with the bytes
    // 01 02. A repeated name would overwrite the earlier entry and show up in the count check
    // below.
    for (const auto& line : runScript (MIXORA_EXPECTED_REPORTS_SCRIPT))
        expected[line.upToFirstOccurrenceOf ("\t", false, false)] = bytesFromHex (line.fromFirstOccurrenceOf ("\t", false, false));
    // runScript records a failure but still returns, so an empty result has to stop the test here.
    ASSERT_FALSE (expected.empty());

    // The second number given to plug is one more than the report length passed to the wireless
    // calls: 37 goes with 36 and 28 with 27, the extra byte being the report id.
    ScriptedHidRig rig;
    auto& registry = rig.registry();
    const auto rx36 = rig.plug (31, 37, "rx36");
    const auto rx27 = rig.plug (42, 28, "rx27");
    const auto tx = rig.plug (41, 37, "tx");
    const auto storage = rig.plug (30, 65, "storage");
    const auto mic = rig.plug (21, 65, "mic");
    const auto twoInput = rig.plug (35, 33, "two");
    // Every device answers with forty zero bytes, which is enough for the calls to return true.
    // What they decode from those zeros is not checked, only what they wrote.
    for (const auto* p : { &rx36, &rx27, &tx, &storage, &mic, &twoInput })
        ScriptedHidRig::acknowledgeAll (*p->device, Bytes (40, 0));

    // These locals only give the calls somewhere to put their results. The longest read into this
    // buffer asks for 25 bytes, so 34 leaves room.
    std::uint8_t out[34] {};
    juce::String name;
    std::uint32_t serial = 0;
    bool low = false;
    std::uint8_t value = 0;
    CompactTransmitterStatus compact;
    WirelessPackets::ControlPayload report1 { 'M', 3 }, report1Reply {};
    ProcessingExchange::Packet processingReply {}, fieldValue {};
    // Two neighbouring bytes with different values in an otherwise zero field make a shifted or
    // swapped byte visible in the report.
    fieldValue[3] = 0x10;
    fieldValue[4] = 0x20;
    // Four distinct bytes, 0x12345678 with the low byte first, so a change of byte order cannot go
    // unnoticed.
    const std::uint8_t seven = 7, command1[] { 0x78, 0x56, 0x34, 0x12 };

    struct Case
    {
        const char* name;
        // Held by reference, as are the captures of the calls, so the plugged devices and the
        // buffers above must outlive the table.
        const ScriptedHidRig::Plugged& device;
        std::function<bool()> call;
    };
    // Each name must match a name printed by the script exactly, as it is the lookup key. A new
    // case therefore needs a new line there as well.
    const Case cases[] {
        { "set at 36", rx36, [&] { return sendWirelessSetCommand (registry, rx36.id, 36, 6, &seven, 1, 0); } },
        { "set at 27", rx27, [&] { return sendWirelessSetCommand (registry, rx27.id, 27, 1, command1, 4, 0); } },
        { "get at 36", rx36, [&] { return sendWirelessGetCommand (registry, rx36.id, 36, 20, out, 1, 0); } },
        { "get at 27", rx27, [&] { return sendWirelessGetCommand (registry, rx27.id, 27, 12, out, 25, 0); } },
        { "relayed set", rx36, [&] { return sendWirelessByte (registry, rx36.id, 36, WirelessPackets::relayCommand6Value, 13 + 1, 5, true); } },
        { "direct byte", rx36, [&] { return sendWirelessByte (registry, rx36.id, 36, 7, 0, 1, false); } },
        { "name write", rx36, [&] { return writeWirelessName (registry, rx36.id, 36, juce::String::fromUTF8 ("Löwe ÄB"), 15); } },
        { "Q", storage, [&] { return sendMassStorageCommand (storage.id, registry); } },
        { "volume serial", storage, [&] { return queryVolumeSerial (storage.id, registry, serial); } },
        { "U", rx36, [&] { return queryCompactTransmitterStatus (registry, rx36.id, 1, compact); } },
        { "raw report 1", rx36, [&] { return exchangeWirelessReport1 (registry, rx36.id, report1, report1Reply); } },
        { "B", rx36, [&] { return sendWirelessQueryB (rx36.id, value, registry); } },
        { "Y flag true", rx36, [&] { return sendWirelessModeCommand (rx36.id, registry, true, true); } },
        { "Y flag false", rx36, [&] { return sendWirelessModeCommand (rx36.id, registry, true, false); } },
        { "N flag true", rx36, [&] { return sendWirelessModeCommand (rx36.id, registry, false, true); } },
        { "N flag false", rx36, [&] { return sendWirelessModeCommand (rx36.id, registry, false, false); } },
        { "battery at 27", tx, [&] { return queryBatteryLow (low, registry, tx.id); } },
        { "parameter set on 8", mic, [&] { return setUsbMicParameter (registry, mic.id, 12, 3); } },
        { "parameter get on 8", mic, [&] { return getUsbMicParameter (registry, mic.id, 12, value); } },
        { "parameter set on 10", twoInput, [&] { return setUsbMicParameter (registry, twoInput.id, 5, 1); } },
        { "parameter get on 10", twoInput, [&] { return getUsbMicParameter (registry, twoInput.id, 5, value); } },
        { "processing get block on 4", mic, [&] { return getProcessingBlock (registry, mic.id, ProcessingExchange::blockId (0, ProcessingExchange::Block::exciter), processingReply); } },
        { "processing set field on 6", twoInput, [&] { return setProcessingField (registry, twoInput.id, ProcessingExchange::blockId (1, ProcessingExchange::Block::noiseGate), 3, fieldValue); } },
    };

    // Equal counts, together with the lookup of each distinct name below, mean that no line of the
    // script is left without a case.
    ASSERT_EQ (std::size (cases), expected.size());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Checked before the map is indexed, because operator[] would insert an empty report for
        // an unknown name.
        ASSERT_EQ (expected.count (c.name), 1u);
        // Many cases share one device, so its log must hold nothing from the case before.
        c.device.device->clearLog();
        EXPECT_TRUE (c.call());
        const auto log = c.device.device->getWrittenBytes();
        // Exactly one report per call: a retry or an additional query fails here, and log[0] is
        // sure to exist below.
        ASSERT_EQ (log.size(), 1u);
        // Compared as hex text so that a failure prints both reports in full. The padding is part
        // of the text, so a wrong length fails too.
        EXPECT_EQ (juce::String::toHexString (log[0].data(), (int) log[0].size(), 0),
                   juce::String::toHexString (expected[c.name].data(), (int) expected[c.name].size(), 0));
    }
}
