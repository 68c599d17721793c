/*
 * Checks the numeric id made from a vendor number, a product number and a serial text, and the
 * sorting of product ids into wireless transmitters and receivers. The id is compared with one
 * fixed example and then with the results of a Python script that receives the same random inputs
 * through a temporary file.
 */
#include <hid/HidDeviceId.h>
#include <hid/HidProductFamily.h>

#include <gtest/gtest.h>

#include <random>

TEST (HidDeviceId, MatchesThePublishedExample)
{
    // Compared as unsigned because this value has its top bit set and would be negative as a
    // signed 32-bit integer.
    EXPECT_EQ (static_cast<std::uint32_t> (makeHidDeviceId (1, 2, "abc")), 0xE3CA66BEu);
}

// The id must equal the low 32 bits of 64-bit FNV-1a, computed here by a separate script from the
// published offset basis and prime, over serial texts that include non-ASCII characters.
TEST (HidDeviceId, EqualsLowBitsOfFnv1a64FromAnIndependentScript)
{
    // The fixed seed makes the engine yield the same numbers on each run, so a failing serial can
    // be reproduced.
    std::mt19937 random (1234);
    // The last three characters take 2, 3 and 4 bytes in UTF-8, so hashing characters instead of
    // bytes would show. '#' is also the separator in the script's input, so only the first two on
    // a line separate fields.
    const juce::juce_wchar alphabet[] { 'a', 'Z', '0', '9', '#', ' ', '-', 0xE9, 0x4E2D, 0x1F600 };

    juce::StringArray serials;
    std::vector<std::pair<int, int>> ids; // vendor, product
    for (int i = 0; i < 300; ++i)
    {
        juce::String serial;
        // Lengths run from 0 to 23, so empty serials can occur as well.
        const auto length = random() % 24;
        for (unsigned c = 0; c < length; ++c)
            serial += juce::String::charToString (alphabet[random() % std::size (alphabet)]);
        serials.add (serial);
        ids.emplace_back (static_cast<int> (random() % 65536), static_cast<int> (random() % 65536));
    }

    juce::TemporaryFile input;
    juce::String lines;
    for (int i = 0; i < serials.size(); ++i)
        lines << juce::String (ids[(size_t) i].first) << "#" << juce::String (ids[(size_t) i].second) << "#"
              << serials[i] << "\n";
    // The flags ask for plain UTF-8 without a byte order mark, and the line ending is fixed to a
    // single newline, so no extra bytes get into the serials.
    ASSERT_TRUE (input.getFile().replaceWithText (lines, false, false, "\n"));

    juce::ChildProcess script;
    ASSERT_TRUE (script.start (juce::StringArray { "/usr/bin/python3", MIXORA_FNV_SCRIPT,
                                                   input.getFile().getFullPathName() }));
    // Reading returns once the script has closed its output, and only afterwards is the exit code
    // examined.
    const auto output = juce::StringArray::fromLines (script.readAllProcessOutput().trim());
    ASSERT_EQ (script.getExitCode(), 0u);
    ASSERT_EQ (output.size(), serials.size());

    for (int i = 0; i < serials.size(); ++i)
    {
        SCOPED_TRACE (serials[i].toStdString());
        // Read as a 64-bit number because results above 2147483647 do not fit an int; the cast
        // then keeps the low 32 bits.
        const auto expected = static_cast<std::uint32_t> (output[i].getLargeIntValue());
        EXPECT_EQ (static_cast<std::uint32_t> (makeHidDeviceId (static_cast<std::uint16_t> (ids[(size_t) i].first),
                                                                static_cast<std::uint16_t> (ids[(size_t) i].second),
                                                                serials[i])),
                   expected);
    }
}

TEST (HidProductFamily, WirelessSets)
{
    // Each listed product must be in its own set and in the combined set but not in the opposite
    // one. The last loop covers ids outside both, such as 111, which lies between a transmitter,
    // 110, and a receiver, 112.
    for (std::uint16_t id : { 30, 41, 45, 61, 68, 86, 95, 99, 105, 110 })
        EXPECT_TRUE (isWirelessTxProductId (id) && isWirelessProductId (id) && ! isWirelessRxProductId (id)) << id;
    for (std::uint16_t id : { 31, 42, 46, 70, 88, 97, 106, 112, 125, 129 })
        EXPECT_TRUE (isWirelessRxProductId (id) && isWirelessProductId (id) && ! isWirelessTxProductId (id)) << id;
    for (std::uint16_t id : { 0, 8, 56, 60, 111, 0xFFFF })
        EXPECT_FALSE (isWirelessProductId (id)) << id;
}
