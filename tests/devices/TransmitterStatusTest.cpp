/*
 * Checks that two kinds of transmitter status record are turned from raw bytes into the right
 * fields. The full record travels through sendWirelessGetCommand from a scripted device, and its
 * expected values come from a script's output, so the test shares no layout code with the parser.
 * The bit accessors and the compact record are checked on hand-written values, with no device
 * involved.
 */
#include "ExchangeTestSupport.h"

#include <devices/CompactTransmitterStatus.h>
#include <devices/TransmitterStatus.h>
#include <devices/WirelessPackets.h>

using namespace exchangetest;

// Records packed by Python's struct module from random field values come back through the get of
// command 11 + c and parse to the same fields; at 27-byte packets the fields past the product id are 0.
TEST (TransmitterStatus, ParsesRecordsPackedIndependently)
{
    ScriptedHidRig rig;
    const auto rx = rig.plug (31, 65, "rx");

    const auto lines = runScript (MIXORA_TRANSMITTER_STATUS_SCRIPT);
    // Without this check a script that printed nothing would let the loop below pass with no
    // record compared.
    ASSERT_GE (lines.size(), 2);
    for (const auto& line : lines)
    {
        SCOPED_TRACE (line.toStdString());
        // A line holds the packet size, the record in hex and then the expected fields in the
        // order of the parsed list below.
        const auto words = juce::StringArray::fromTokens (line, " ", "");
        const int packetSize = words[0].getIntValue();
        const auto record = bytesFromHex (words[1]);
        ASSERT_EQ (record.size(), static_cast<std::size_t> (packetSize - 2));

        // The command is 12, so c is 1 here. The reply is queued before the request goes out, and
        // the get finds it waiting.
        Bytes reply { 9, 12, 0x41 };
        reply.insert (reply.end(), record.begin(), record.end());
        rx.device->pushInputReport (reply);
        // 34 bytes fit a packet size of up to 36, because a record is two bytes shorter than its
        // packet.
        std::uint8_t data[34] {};
        ASSERT_TRUE (sendWirelessGetCommand (rig.registry(), rx.id, packetSize, 12, data, packetSize - 2, 0));
        const auto s = TransmitterStatus::parse (data, static_cast<std::size_t> (packetSize - 2));

        const std::vector<std::uint64_t> parsed {
            s.serialNumber, s.firmwareVersion.major, s.firmwareVersion.minor, s.firmwareVersion.patch,
            s.lockMute, s.recordingModeA, s.command6Value, s.recordingModeB, s.ledBrightness, s.buttonModeInput,
            s.lavalierGain, s.batteryLevel, s.productId, s.gainAssistMode, s.recordingModeC, s.gainAssistLevel,
            s.timeoutAndHighPass
        };
        std::vector<std::uint64_t> expected;
        for (int i = 2; i < words.size(); ++i)
            expected.push_back (static_cast<std::uint64_t> (words[i].getLargeIntValue()));
        EXPECT_EQ (parsed, expected);
    }
}

TEST (TransmitterStatus, TimeoutAndHighPassBits)
{
    TransmitterStatus s;
    s.timeoutAndHighPass = 0xF7; // upper bits set, high-pass 3, time-out on
    EXPECT_TRUE (s.timeoutEnabled());
    EXPECT_EQ (s.highPassSetting(), 3);
    // Bit 0 is the time-out and the high-pass setting sits above it: 0x02 shifted right by one
    // leaves 1, while 0xF7 gives 0x7B, whose low two bits are 3.
    s.timeoutAndHighPass = 0x02;
    EXPECT_FALSE (s.timeoutEnabled());
    EXPECT_EQ (s.highPassSetting(), 1);
}

TEST (CompactTransmitterStatus, LedCodesAndFirmwareWord)
{
    struct Case { std::uint8_t code; std::optional<std::uint8_t> brightness; };
    // Codes 0 to 3 have a brightness; 4 and 255 must give an empty optional, not a default value.
    for (const auto& c : { Case { 0, 223 }, Case { 1, 254 }, Case { 2, 1 }, Case { 3, 2 }, Case { 4, {} }, Case { 255, {} } })
    {
        // Bytes 2 and 3 carry the version: 0x12 is the major number, and 0x53 splits into minor 5
        // and patch 3. Byte 9 is the battery, byte 10 the LED code and byte 11 the noise reduction
        // mode.
        const std::uint8_t reply[16] { 'U', 0, 0x53, 0x12, 0, 0, 0, 0, 0, 77, c.code, 3 };
        const auto status = CompactTransmitterStatus::parse (reply, sizeof (reply));
        EXPECT_EQ (status.ledBrightness(), c.brightness) << int (c.code);
        EXPECT_TRUE (status.hasTransmitter());
        EXPECT_EQ (status.firmwareVersion, (FirmwareVersion { 0x12, 5, 3 }));
        EXPECT_EQ (status.batteryLevel, 77);
        EXPECT_TRUE (status.noiseReductionModeIsValid());
    }

    // The upper half of the word counts for presence, not for the version.
    const std::uint8_t upperOnly[16] { 'U', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 4 };
    // Only byte 5 of the firmware word is set, so the transmitter is present with an empty
    // version. Mode 4 is out of range, where 3 above was valid.
    const auto status = CompactTransmitterStatus::parse (upperOnly, sizeof (upperOnly));
    EXPECT_TRUE (status.hasTransmitter());
    EXPECT_EQ (status.firmwareVersion, (FirmwareVersion {}));
    EXPECT_FALSE (status.noiseReductionModeIsValid());

    // The remaining elements are zero-initialised, so the firmware word is 0 and no transmitter is
    // reported.
    const std::uint8_t none[16] { 'U' };
    EXPECT_FALSE (CompactTransmitterStatus::parse (none, sizeof (none)).hasTransmitter());
    EXPECT_EQ (CompactTransmitterStatus::productId, 105);
}
