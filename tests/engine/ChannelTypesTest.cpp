/*
 * Checks the display names of channel and mix types against fixed tables, including integers that
 * belong to no enumerator. Channel names depend on the value alone; mix names also depend on the
 * number of headphone outputs and on the current JUCE translation table.
 */
#include <engine/MixTypeMixora.h>
#include <engine/MixerChannelTypeMixora.h>

#include <gtest/gtest.h>

namespace
{
// The casts let the tables use plain integers, which is how values outside the enumeration reach
// the name functions.
MixerChannelTypeMixora channel (int value) { return static_cast<MixerChannelTypeMixora> (value); }
MixTypeMixora mix (int value) { return static_cast<MixTypeMixora> (value); }
} // namespace

TEST (ChannelTypes, NamesOfEveryValueAndNoneOutside)
{
    const char* expected[] = { "MIC1",  "MIC2", "MIC3",    "MIC4",    "HDMI",   "USB2",     "SOUNDS",  "SYSTEM", "CHAT",
                               "MUSIC", "GAME", "BROWSER", "VIRTUAL", "STREAM", "USB2 OUT", "MONITOR", "SOUNDS" };
    for (int v = 0; v < 17; ++v)
        EXPECT_EQ (channelTypeName (channel (v)), expected[v]) << v;

    for (int v : { -1, 17, 1000, -2147483647 })
        EXPECT_TRUE (channelTypeName (channel (v)).isEmpty()) << v;
}

TEST (ChannelTypes, MixNamesNumberHeadphoneOneOnlyWithSeveralOutputs)
{
    struct Case
    {
        int value, headphones;
        const char* name;
    };
    // Only value 1 changes with the headphone count: with 0 or 1 it is plain "HEADPHONE", with 2
    // it becomes "HEADPHONE 1". Values 2 to 4 carry their number even when fewer outputs are
    // given.
    const Case cases[] = {
        { 0, 1, "STREAM" },      { 1, 0, "HEADPHONE" },   { 1, 1, "HEADPHONE" }, { 1, 2, "HEADPHONE 1" },
        { 2, 1, "HEADPHONE 2" }, { 3, 0, "HEADPHONE 3" }, { 4, 4, "HEADPHONE 4" }, { 5, 1, "CHAT" },
        { 6, 1, "RECORDING" },   { 7, 1, "MONITOR" },     { 8, 1, "USB2" },      { 9, 2, "" },
        { -1, 2, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mixDisplayName (mix (c.value), c.headphones), c.name) << c.value << " with " << c.headphones;
}

TEST (ChannelTypes, MixNamesAreTranslatedThenUpperCased)
{
    // setCurrentMappings takes ownership of the table, so the test must not delete it. Setting
    // null at the end frees it and keeps the translations out of later tests.
    auto* table = new juce::LocalisedStrings ("language: Test\n\"HEADPHONE\" = \"Casque\"\n\"CHAT\" = \"Discussion\"\n", false);
    juce::LocalisedStrings::setCurrentMappings (table);
    // The table has no entry for a numbered name: the bare word is translated and the number
    // joined on, giving "CASQUE 1".
    EXPECT_EQ (mixDisplayName (MixTypeMixora::headphone1, 2), "CASQUE 1");
    EXPECT_EQ (mixDisplayName (MixTypeMixora::chat, 1), "DISCUSSION");
    EXPECT_EQ (mixDisplayName (MixTypeMixora::stream, 1), "STREAM");
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
