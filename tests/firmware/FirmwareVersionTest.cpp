#include <firmware/catalogue/DeviceKindRules.h>
#include <firmware/catalogue/FirmwareVersion.h>

#include <gtest/gtest.h>

#include <set>

TEST (FirmwareVersion, FromStringReadsThreeLeadingIntegersCutToAByte)
{
    const struct
    {
        const char* text;
        FirmwareVersion version;
    } cases[] = {
        { "1.2.3", { 1, 2, 3 } },
        { "1.2", {} },                   // fewer than three parts
        { "", {} },
        { "1.2.3.4", { 1, 2, 3 } },      // further parts are ignored
        { "1.300.2", { 1, 44, 2 } },     // 300 keeps its low byte
        { " 1.2.3", { 1, 2, 3 } },       // white space before a number
        { "-1.2.3", { 255, 2, 3 } },     // a sign, then the low byte of -1
        { "+7.2.3", { 7, 2, 3 } },
        { "a.b.c", {} },                 // parts without digits count 0
        { "2b.0x1.9 ", { 2, 0, 9 } },    // the digits a part starts with
        { "1.2.", { 1, 2, 0 } },         // three parts, the last one empty
        { "...", {} },
        { "99999999999999999999.256.511", { 255, 0, 255 } },   // 10^20 - 1: low byte 255
        { "\"1.2.3\"", { 0, 2, 3 } },    // no quotes are removed
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (FirmwareVersion::fromString (c.text), c.version);
    }
}

TEST (FirmwareVersion, IsAtLeastComparesTheWholeVersion)
{
    const FirmwareVersion v { 1, 2, 3 };
    EXPECT_TRUE (v.isAtLeast ({ 1, 2, 3 }));
    EXPECT_TRUE (v.isAtLeast ({ 1, 1, 9 }));
    EXPECT_FALSE (v.isAtLeast ({ 1, 10, 0 }));
}

TEST (DeviceKindRules, PredicatesOverEveryKind)
{
    const std::set<int> usbMicrophones { 22, 23, 24, 25, 26, 27, 28, 29, 30, 31 };
    const std::set<int> highPass { 22, 23, 24, 25, 26, 27, 28, 30, 31 };
    const std::set<int> pad { 23, 28 };
    const std::set<int> boost { 23, 26, 28 };

    for (int kind = -1; kind <= 32; ++kind)
    {
        SCOPED_TRACE (kind);
        EXPECT_EQ (isUsbMicrophoneKind (kind), usbMicrophones.count (kind) == 1);
        EXPECT_EQ (isHighPassFilterKind (kind), highPass.count (kind) == 1);
        EXPECT_EQ (isPadKind (kind), pad.count (kind) == 1);
        EXPECT_EQ (isHighFrequencyBoostKind (kind), boost.count (kind) == 1);
    }
}

TEST (DeviceKindRules, DeviceFlagForSessionModeOverModesAndKinds)
{
    // The kinds that get the flag in each mode; -1 and 5 are outside the modes (unsigned, -1 is huge).
    const struct
    {
        int mode;
        std::set<int> kinds;
        bool all;
    } modes[] = {
        { -1, {}, false }, { 0, { 25, 30, 31 }, false }, { 1, { 25, 30, 31 }, false }, { 2, { 25, 30 }, false },
        { 3, {}, true },   { 4, {}, true },               { 5, {}, false },
    };

    for (const auto& m : modes)
        for (int kind = 0; kind <= 32; ++kind)
        {
            SCOPED_TRACE (juce::String (m.mode) + " " + juce::String (kind));
            EXPECT_EQ (deviceFlagForSessionMode (m.mode, kind), m.all || m.kinds.count (kind) == 1);
        }
}
