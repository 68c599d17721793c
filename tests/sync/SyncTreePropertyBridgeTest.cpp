/*
 * Checks SyncTreePropertyBridge, which ties an application value to one property of the
 * synchronised tree, in both directions against a connected console rig. Application changes leave
 * through deferred writes, so tests call settle() to run the loop and read the running total of
 * changes sent; console changes are visible at once, without running it. A total that does not
 * grow is the proof that a value was not echoed. The remaining tests cover type conversion, the
 * anchor sent with a level, and the bridge's construction and destruction.
 */
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>

#include <sync/DeckSyncTypes.h>
#include <sync/Identifiers.h>
#include <sync/SyncTreePropertyBridge.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testsupport::ConsoleRig;
using testsupport::node;
using DeckSyncTypes::Mix::LevelWithAnchorT;

namespace
{
template <typename T>
using Value = LocalProperty<T>;

const juce::Identifier level ("level"), flag ("flag"), byte ("byte"), power ("power"), combo ("combo");

// Counts every emission of an application value's `changed`, the bridge's own slot aside.
template <typename T>
struct Emissions
{
    explicit Emissions (Value<T>& v) : connection (v.changed.connect ([this] (T) { ++count; })) {}
    // Declared before the connection, so the counter is initialised before the slot can fire and
    // is destroyed after it is disconnected. The slot captures this, so the object must stay where
    // it was built.
    int count = 0;
    sigslot::scoped_connection connection;
};

struct BridgeTest : ::testing::Test
{
    // The fractions used are exact in binary, so float and double copies of them can be compared
    // with ==.
    juce::ValueTree console = node ("BROZEL", {}, {
        node (IDs::CHANNEL, { { level, 0.25 }, { flag, true }, { byte, 12.0 } }),
        node (IDs::INPUTSOURCE, { { power, 0 }, { combo, 4 } }),
        node (IDs::MIX, { { IDs::mixLevelWithAnchor, "0.5|0.25" } }),
    });
    ConsoleRig rig { console };

    void SetUp() override { ASSERT_TRUE (rig.connect()); }

    // A ValueTree is a handle to shared data, so setting a property on the returned node edits the
    // console's own tree.
    juce::ValueTree consoleNode (const juce::Identifier& type) { return console.getChildWithName (type); }

    // Lets deferred writes leave; returns how many changes the client sent so far.
    size_t settle()
    {
        testsupport::runMessageLoopFor (20);
        return rig.changesSentByClient();
    }
};
} // namespace

TEST_F (BridgeTest, ConstructionSetsNeitherSideAndThePullMakesTheConsoleWin)
{
    // The application's 0.75, the console's 0.25 and the default 0.0 all differ, so each check
    // shows which side a value came from.
    Value<float> app (0.75f);
    Emissions<float> heard (app);
    SyncTreePropertyBridge<float, float> bridge (app, &rig.client, 0, { IDs::CHANNEL }, level, 0.0f);

    EXPECT_EQ (settle(), 0u);
    EXPECT_EQ (app.get(), 0.75f);
    EXPECT_EQ ((double) consoleNode (IDs::CHANNEL)[level], 0.25);

    // The pull is made by hand: the property's current value is passed in as if the tree had just
    // reported it.
    bridge.propertyChanged (bridge.getProperty().get());
    EXPECT_EQ (app.get(), 0.25f);
    EXPECT_EQ (heard.count, 1);
    EXPECT_EQ (settle(), 0u) << "the pulled value must not travel back";
}

TEST_F (BridgeTest, ApplicationChangeIsWrittenOnceAndNotEchoed)
{
    Value<float> app (0.25f);
    Emissions<float> heard (app);
    SyncTreePropertyBridge<float, float> bridge (app, &rig.client, 0, { IDs::CHANNEL }, level, 0.0f);

    app.set (0.5f);
    EXPECT_EQ (settle(), 1u);
    EXPECT_EQ ((double) consoleNode (IDs::CHANNEL)[level], 0.5);
    EXPECT_EQ (rig.peer.changesAccepted, 1);
    EXPECT_EQ (heard.count, 1) << "the tree's answer must not emit again on the application side";

    // a value whose conversion equals the cache writes nothing
    app.assign (0.5f);
    // The total is still 1 from the first write, so this call added nothing.
    EXPECT_EQ (settle(), 1u);
}

TEST_F (BridgeTest, ConsoleChangeReachesEverySlotAndIsNotEchoed)
{
    Value<float> app (0.25f);
    Emissions<float> first (app), second (app);
    SyncTreePropertyBridge<float, float> bridge (app, &rig.client, 0, { IDs::CHANNEL }, level, 0.0f);

    consoleNode (IDs::CHANNEL).setProperty (level, 0.125, nullptr);
    EXPECT_EQ (app.get(), 0.125f);
    EXPECT_EQ (first.count, 1);
    EXPECT_EQ (second.count, 1);
    EXPECT_EQ (settle(), 0u);

    // a console value equal to the application's, converted, emits nothing
    app.value = 0.375f;   // behind the bridge's back
    // The direct assignment emitted nothing, so the tree still holds 0.125. This 0.375 is
    // therefore a real change for the bridge, yet it already equals the application's value.
    consoleNode (IDs::CHANNEL).setProperty (level, 0.375, nullptr);
    EXPECT_EQ (first.count, 1);
    EXPECT_EQ (settle(), 0u);
}

TEST_F (BridgeTest, NaNFromTheApplicationIsWrittenEveryTime)
{
    Value<float> app (0.25f);
    SyncTreePropertyBridge<float, float> bridge (app, &rig.client, 0, { IDs::CHANNEL }, level, 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    app.set (nan);
    EXPECT_EQ (settle(), 1u);
    app.set (nan);   // NaN never equals the stored NaN, so changed fires again
    EXPECT_EQ (settle(), 2u);
    EXPECT_TRUE (std::isnan ((double) consoleNode (IDs::CHANNEL)[level]));
}

TEST_F (BridgeTest, ConversionsBothWays)
{
    // tree to application
    Value<unsigned char> enhancer;
    auto byteBridge = makeChannelUcharBridge (enhancer, &rig.client, 0, IDs::CHANNEL, byte);
    Value<bool> powered;
    SyncTreePropertyBridge<bool, int> powerBridge (powered, &rig.client, 0, { IDs::INPUTSOURCE }, power, 0);
    Value<int> microphone;
    SyncTreePropertyBridge<int, InputComboType> comboBridge (microphone, &rig.client, 0, { IDs::INPUTSOURCE }, combo, InputComboType {});

    struct Case
    {
        const char* label;
        juce::Identifier type, property;
        juce::var tree;
        std::function<int()> application;
        int expected;
    };

    // Bytes drop the fraction and wrap: 300.7 becomes 300, then 300 - 256 = 44, and -1.5 becomes
    // -1, then 255. 1e20 is a multiple of 256 and gives 0, where clamping to the largest int first
    // would give 255. "power 2" comes before "power 0" because the console starts at 0 and would
    // report no change.
    const Case cases[] = {
        { "byte 300.7", IDs::CHANNEL, byte, 300.7, [&] { return (int) enhancer.get(); }, 44 },
        { "byte -1.5", IDs::CHANNEL, byte, -1.5, [&] { return (int) enhancer.get(); }, 255 },
        { "byte 1e20", IDs::CHANNEL, byte, 1.0e20, [&] { return (int) enhancer.get(); }, 0 },
        { "power 2", IDs::INPUTSOURCE, power, 2, [&] { return (int) powered.get(); }, 1 },
        { "power 0", IDs::INPUTSOURCE, power, 0, [&] { return (int) powered.get(); }, 0 },
        { "combo -1", IDs::INPUTSOURCE, combo, -1, [&] { return microphone.get(); }, -1 },
        { "combo 12", IDs::INPUTSOURCE, combo, 12, [&] { return microphone.get(); }, 12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        consoleNode (c.type).setProperty (c.property, c.tree, nullptr);
        EXPECT_EQ (c.application(), c.expected);
    }
    // The console keeps 300.7 or 2 as it wrote them; the narrowed 44 or 1 is not sent back.
    EXPECT_EQ (settle(), 0u);

    // application to tree
    powered.set (true);
    enhancer.set (200);
    microphone.set (7);
    settle();
    // The bridge's tree type is int, so a flag travels as 1 and not as a boolean.
    EXPECT_TRUE (consoleNode (IDs::INPUTSOURCE)[power].isInt());
    EXPECT_EQ ((int) consoleNode (IDs::INPUTSOURCE)[power], 1);
    EXPECT_EQ ((double) consoleNode (IDs::CHANNEL)[byte], 200.0);
    EXPECT_EQ ((int) consoleNode (IDs::INPUTSOURCE)[combo], 7);
}

TEST_F (BridgeTest, LevelGoesOutWithAnchorMinusOne)
{
    Value<float> app (0.3f);
    SyncTreePropertyBridge<float, LevelWithAnchorT> bridge (app, &rig.client, 0, { IDs::MIX }, IDs::mixLevelWithAnchor, {});
    // The text "0.5|0.25" is read as level, then anchor.
    EXPECT_EQ (bridge.getProperty().get(), LevelWithAnchorT (0.5f, 0.25f));

    // the level equals the console's, but the anchors differ
    app.set (0.5f);
    // The outgoing pair is (0.5, -1) and the tree held (0.5, 0.25). The comparison covers the
    // whole pair, so the write is not skipped although the levels match.
    EXPECT_EQ (settle(), 1u);
    EXPECT_EQ (consoleNode (IDs::MIX)[IDs::mixLevelWithAnchor].toString(), "0.5|-1");

    // the console moves the anchor only: the application level stays and hears nothing
    Emissions<float> heard (app);
    consoleNode (IDs::MIX).setProperty (IDs::mixLevelWithAnchor, "0.5|0.75", nullptr);
    EXPECT_EQ (heard.count, 0);
    consoleNode (IDs::MIX).setProperty (IDs::mixLevelWithAnchor, "0.625|0.75", nullptr);
    EXPECT_EQ (app.get(), 0.625f);
    EXPECT_EQ (heard.count, 1);
    // Still the one change from before: taking over 0.625 does not send "0.625|-1" back, which
    // would wipe the console's anchor.
    EXPECT_EQ (settle(), 1u);
}

TEST_F (BridgeTest, PrototypeGivesTheBridgeItsOwnProperty)
{
    SyncProperty<float> prototype (&rig.client, 0, { IDs::CHANNEL }, level, 0.0f);
    Value<float> app (0.0f);
    SyncTreePropertyBridge<float, float> bridge (app, prototype);

    EXPECT_NE (&bridge.getProperty(), &prototype);
    EXPECT_EQ (bridge.getProperty().getNode(), prototype.getNode());
    EXPECT_EQ (bridge.getProperty().getName(), level);
    app.set (0.875f);
    settle();
    // The two properties are separate objects on the same node, so the prototype reads what the
    // bridge's copy wrote.
    EXPECT_EQ (prototype.get(), 0.875f);
}

TEST_F (BridgeTest, DestroyedBridgeLeavesBothSidesAlone)
{
    Value<float> app (0.25f);
    {
        SyncTreePropertyBridge<float, float> bridge (app, &rig.client, 0, { IDs::CHANNEL }, level, 0.0f);
    }
    // No slot may remain, since it would call into the destroyed bridge on the next set().
    EXPECT_EQ (app.changed.slot_count(), 0u);
    app.set (0.5f);
    consoleNode (IDs::CHANNEL).setProperty (level, 0.75, nullptr);
    EXPECT_EQ (settle(), 0u);
    EXPECT_EQ (app.get(), 0.5f);
}
