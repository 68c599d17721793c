/*
 * Checks the static toSync and fromSync conversions between a property's own type and the type
 * kept in the sync tree, for bytes, flags and levels.
 */
#include <sync/BridgeConversion.h>

#include <gtest/gtest.h>

#include <limits>

TEST (BridgeConversion, TreeFloatToByteTruncatesAndWraps)
{
    struct Case
    {
        float tree;
        int byte;
    };

    constexpr float inf = std::numeric_limits<float>::infinity();
    // The fraction is dropped first, then the low eight bits are kept: 300.7 gives 300 - 256 = 44,
    // and -1.5 gives -1, hence 255. A float cannot hold 16777217, so that literal is already
    // 16777216 and yields 0. Infinities and NaN give 0.
    const Case cases[] = {
        { 0.0f, 0 }, { 255.0f, 255 }, { 255.9f, 255 }, { 256.0f, 0 }, { 300.7f, 44 }, { -1.5f, 255 },
        { -0.7f, 0 }, { -256.0f, 0 }, { -257.0f, 255 }, { 3.0e9f, (int) (3000000000LL & 0xFF) },
        { -3.0e9f, (int) (-3000000000LL & 0xFF) }, { 1.0e30f, 0 }, { 16777217.0f, 0 }, { 16777218.0f, 2 },
        { inf, 0 }, { -inf, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    using Conversion = BridgeConversion<unsigned char, float>;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tree);
        EXPECT_EQ ((int) Conversion::fromSync (c.tree), c.byte);
    }

    for (int b = 0; b < 256; ++b)
        EXPECT_EQ ((int) Conversion::fromSync (Conversion::toSync ((unsigned char) b)), b);
}

TEST (BridgeConversion, FlagAsInteger)
{
    using Conversion = BridgeConversion<bool, int>;
    EXPECT_EQ (Conversion::toSync (true), 1);
    EXPECT_EQ (Conversion::toSync (false), 0);
    EXPECT_TRUE (Conversion::fromSync (2));
    EXPECT_TRUE (Conversion::fromSync (-1));
    EXPECT_FALSE (Conversion::fromSync (0));
}

TEST (BridgeConversion, LevelCarriesAnchorMinusOne)
{
    using Conversion = BridgeConversion<float, DeckSyncTypes::Mix::LevelWithAnchorT>;
    EXPECT_EQ (Conversion::toSync (0.5f), DeckSyncTypes::Mix::LevelWithAnchorT (0.5f, -1.0f));
    // The way back keeps the level and drops the anchor, whatever it holds.
    EXPECT_EQ (Conversion::fromSync ({ 0.25f, 0.75f }), 0.25f);
}
