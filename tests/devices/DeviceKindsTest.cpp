/*
 * Checks the product-to-kind mapping, the kind predicates and the layout and ordering of device
 * UIDs against text fixtures and hand-written cases. readRows parses a fixture into rows of
 * numbers, and readKindTable inverts such rows into product-to-kind pairs, which are then compared
 * with what DeviceKind answers. An unreadable fixture or a duplicate entry is recorded as a
 * failure of the running test without stopping it.
 */
#include <devices/session/DeviceKinds.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace
{
/** Reads a fixture of "key value value ..." lines, skipping comments. */
std::map<std::string, std::vector<int>> readRows (const std::string& name)
{
    std::ifstream in (std::string (MIXORA_DEVICE_FIXTURES) + "/" + name);
    EXPECT_TRUE (in.good()) << name;

    std::map<std::string, std::vector<int>> rows;
    for (std::string line; std::getline (in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;

        std::istringstream words (line);
        std::string key;
        words >> key;
        EXPECT_EQ (rows.count (key), 0u) << name << ": " << key << " twice";
        // A key with no numbers after it adds no row, since the map entry is first created here.
        for (int v; words >> v;)
            rows[key].push_back (v);
    }
    return rows;
}

/** Product id -> kind from a fixture of "kind product..." lines. */
std::map<int, int> readKindTable (const std::string& name)
{
    std::map<int, int> kindOf;
    // A row "4 41 45" yields 41 -> 4 and 45 -> 4. A product listed under two kinds keeps the first
    // one read and fails the test.
    for (const auto& [kind, products] : readRows (name))
        for (int product : products)
            EXPECT_TRUE (kindOf.emplace (product, std::stoi (kind)).second) << name << ": product " << product << " twice";
    return kindOf;
}
} // namespace

TEST (DeviceKinds, EveryProductIdHasTheKindOfBothTables)
{
    const auto table = readKindTable ("device_kinds.txt");
    const auto viewsTable = readKindTable ("device_kinds_by_product.txt");
    ASSERT_EQ (table.size(), 46u);
    EXPECT_EQ (table, viewsTable);

    // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and never end the
    // loop. Products missing from the table must map to kind 0.
    for (int product = 0; product <= 0xFFFF; ++product)
    {
        const auto row = table.find (product);
        const int expected = row == table.end() ? 0 : row->second;
        ASSERT_EQ (DeviceKind::forProductId (static_cast<std::uint16_t> (product)), expected) << "product " << product;
    }

    // Products with firmware manifests but no device class here.
    for (std::uint16_t product : { 34, 101, 103 })
        EXPECT_EQ (makeDeviceUid (product, 1).kind, 0) << product;
}

TEST (DeviceKinds, KindSetsAreExactlyTheListedKinds)
{
    const auto sets = readRows ("device_kind_sets.txt");
    const std::map<std::string, bool (*) (std::int32_t) noexcept> predicates {
        { "receivers", &DeviceKind::isReceiver },
        { "directlyConnectedTransmitters", &DeviceKind::isDirectlyConnectedTransmitter },
        { "transmitterChannels", &DeviceKind::isTransmitterChannel },
        { "releasedFirstAtShutdown", &DeviceKind::isReleasedFirstAtShutdown },
    };
    // With equal sizes and at() throwing on an unknown name, each predicate is sure to be checked.
    ASSERT_EQ (sets.size(), predicates.size());

    for (const auto& [name, kinds] : sets)
    {
        const std::set<int> members (kinds.begin(), kinds.end());
        const auto isMember = predicates.at (name);
        for (int kind = -2; kind <= 40; ++kind)
            EXPECT_EQ (isMember (kind), members.count (kind) == 1) << name << ", kind " << kind;
    }
}

TEST (DeviceKinds, UidKeepsTheDeviceIdBitPatternInTheLowHalf)
{
    // Product 45 has kind 4, which fills the high half, and -5 becomes 0xFFFFFFFB below it.
    // Sign-extending the id to 64 bits would overwrite the kind with ones.
    const auto uid = makeDeviceUid (45, -5);
    EXPECT_EQ (uid.asUint64(), 0x00000004FFFFFFFBull);
    EXPECT_EQ (uid, (BaseSessionInfo::UID { -5, 4 }));

    EXPECT_FALSE (BaseSessionInfo::UID {}.isValid());
    EXPECT_EQ (BaseSessionInfo::UID {}.asUint64(), 0x00000000FFFFFFFFull);
}

TEST (DeviceKinds, UidLessOrdersByKindThenSignedDeviceId)
{
    using UID = BaseSessionInfo::UID;
    struct Case
    {
        UID a, b;
        bool less;
    };
    // Each UID is written device id first and kind second, the reverse of the order in which they
    // are compared.
    const Case cases[] = {
        { { 7, 1 }, { 3, 4 }, true },   // kind first
        { { 3, 4 }, { 7, 1 }, false },
        { { -2, 4 }, { 3, 4 }, true },  // device ids are signed
        { { 3, 4 }, { -2, 4 }, false },
        { { 3, 4 }, { 3, 4 }, false },
        { { 5, -1 }, { -1, 0 }, true }, // kinds are signed too
    };

    for (const auto& c : cases)
        EXPECT_EQ (uidLess (c.a, c.b), c.less) << "(" << c.a.deviceId << ", " << c.a.kind << ") < (" << c.b.deviceId << ", " << c.b.kind << ")";
}
