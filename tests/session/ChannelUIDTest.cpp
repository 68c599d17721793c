/*
 * Pins down how a channel identifier compares, sorts and reports its special values. Its three
 * members, deviceId, kind and the input bitmap, all count for equality, and a default one means no
 * device.
 */
#include <session/ChannelUID.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST (ChannelUID, EmptyEqualityAndOrderUseAllThreeMembers)
{
    const ChannelUID empty;
    EXPECT_EQ (empty.uid.deviceId, -1);
    EXPECT_EQ (empty.uid.kind, 0);
    EXPECT_EQ (empty.inputChannelBitmap, 1u);
    EXPECT_TRUE (empty.hasNoDevice());
    EXPECT_FALSE ((ChannelUID { { 5, 1 }, 2 }).hasNoDevice());

    EXPECT_NE ((ChannelUID { { 5, 1 }, 2 }), (ChannelUID { { 5, 1 }, 4 }));
    EXPECT_NE ((ChannelUID { { 5, 1 }, 2 }), (ChannelUID { { 5, 2 }, 2 }));

    // Device id first (signed), then kind (signed), then inputs (unsigned).
    std::vector<ChannelUID> uids { { { 2, 0 }, 1 }, { { -1, 0 }, 1 }, { { 2, -1 }, 1 }, { { 2, 0 }, 0x80000000u }, { { 1, 31 }, 1 } };
    // The top bit tells signed from unsigned: 0x80000000 read as signed would be negative and sort
    // before 1.
    std::sort (uids.begin(), uids.end());
    EXPECT_EQ (uids, (std::vector<ChannelUID> { { { -1, 0 }, 1 }, { { 1, 31 }, 1 }, { { 2, -1 }, 1 }, { { 2, 0 }, 1 }, { { 2, 0 }, 0x80000000u } }));
}

TEST (ChannelUID, FixedInputsAreTheFourFirstSourcesOfKindZero)
{
    struct Case
    {
        ChannelUID uid;
        bool fixed;
    };
    // Ids 0 and 3 are the accepted ends, and 4 and -1 lie just outside; the last two rows break
    // only the kind or the bitmap.
    const Case cases[] = {
        { { { 0, 0 }, 1 }, true }, { { { 3, 0 }, 1 }, true },  { { { 4, 0 }, 1 }, false },
        { { { -1, 0 }, 1 }, false }, { { { 1, 1 }, 1 }, false }, { { { 2, 0 }, 2 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.uid.isFixedInputUID(), c.fixed) << c.uid.uid.deviceId << ", " << c.uid.uid.kind << ", " << c.uid.inputChannelBitmap;
}
