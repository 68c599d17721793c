/*
 * Binds typed records to the nodes of a console tree and checks both directions through a
 * connected rig: what a new record writes into its node, and how a later change on the console's
 * side reads through the record. Some nodes exist beforehand, bare or partly filled, while SYSTEM
 * and OUTPUT appear when their records are made. Expected names are compared in order, so the
 * order in which a record writes its properties matters here.
 */
#include <support/ConsoleRig.h>
#include <support/MessageLoop.h>

#include <sync/ConsoleOutputProperties.h>
#include <sync/ConsoleSystemProperties.h>
#include <sync/Identifiers.h>
#include <sync/LevelWithAnchorT.h>
#include <sync/PadEffects.h>
#include <sync/SoundPads.h>

#include <gtest/gtest.h>

using testsupport::ConsoleRig;
using testsupport::node;
using DeckSyncTypes::Mix::LevelWithAnchorT;

namespace
{
// Names come in the order the node stores them, which for a fresh node is the order in which they
// were first set.
std::vector<juce::String> propertyNames (const juce::ValueTree& n)
{
    std::vector<juce::String> names;
    for (int i = 0; i < n.getNumProperties(); ++i)
        names.push_back (n.getPropertyName (i).toString());
    return names;
}

juce::ValueTree consoleWithOutputs()
{
    // The headphones must come first, because the tests reach headphone i as child i of the
    // console. The second pad and the effect set have no index yet, and the mix level is a number
    // where the property expects text.
    auto console = node ("BROZEL");
    for (int i = 0; i < ConsoleOutputProperties::numHeadphones; ++i)
        console.appendChild (node (IDs::HEADPHONE), nullptr);
    for (int i = 0; i < ConsoleOutputProperties::numMixMinuses; ++i)
        console.appendChild (node (IDs::MIXMINUSES, { { IDs::outputMixMinus, i } }), nullptr);
    console.appendChild (node (IDs::SOUNDPADS, {}, { node (IDs::PAD, { { IDs::padIdx, 0 } }), node (IDs::PAD) }), nullptr);
    console.appendChild (node (IDs::PADEFFECTS, {}, { node (IDs::EFFECTS_PARAMETERS) }), nullptr);
    console.appendChild (node (IDs::MIX, { { IDs::mixLevelWithAnchor, 0.25 } }), nullptr);
    return console;
}

struct ConsoleRecordsTest : ::testing::Test
{
    juce::ValueTree console = consoleWithOutputs();
    ConsoleRig rig { console };

    void SetUp() override { ASSERT_TRUE (rig.connect()); }
};
} // namespace

TEST_F (ConsoleRecordsTest, SystemRecordFillsAFreshNode)
{
    ConsoleSystemProperties system (&rig.client);
    auto systemNode = console.getChildWithName (IDs::SYSTEM);
    const std::vector<juce::String> expected { "transferModeType", "disableAllPhysicalButtons", "usb1Connected",
                                               "systemRecButtonSetting", "boardType", "coheraMode", "presenterMode",
                                               "presenterSoftware", "usbHostUnspportedFirmware" };
    EXPECT_EQ (propertyNames (systemNode), expected);
    // Holds for a stored false as well as a stored 0, so flags and the numeric boardType pass the
    // same check.
    for (int i = 0; i < systemNode.getNumProperties(); ++i)
        EXPECT_FALSE ((bool) systemNode[systemNode.getPropertyName (i)]);

    systemNode.setProperty (IDs::boardType, 3, nullptr);
    EXPECT_EQ ((int) system.boardType.get(), 3);
}

TEST_F (ConsoleRecordsTest, OutputRecordBindsEachHeadphoneAndBusToItsOwnNode)
{
    ConsoleOutputProperties output (&rig.client);

    for (int i = 0; i < ConsoleOutputProperties::numMixMinuses; ++i)
    {
        // The record is optional and is dereferenced next, so an empty one has to end the test
        // here.
        ASSERT_TRUE (output.mixMinuses[(size_t) i].has_value());
        // Each node was given its own position as value, so a record bound to the wrong bus would
        // read a different number.
        EXPECT_EQ ((int) output.mixMinuses[(size_t) i]->get(), i);
    }

    for (int i = 0; i < ConsoleOutputProperties::numHeadphones; ++i)
    {
        const auto headphone = console.getChild (i);
        EXPECT_EQ (propertyNames (headphone), (std::vector<juce::String> { "headphoneType", "headphoneColour" }));
        // Colours are stored as hexadecimal ARGB text, and the default transparent black is "0".
        EXPECT_EQ (headphone[IDs::headphoneColour].toString(), "0");
    }

    console.getChild (2).setProperty (IDs::headphoneColour, "ff8000ff", nullptr);
    EXPECT_EQ (output.headphones[2]->headphoneColour.get(), juce::Colour (0xff8000ffu));
    // The neighbour still has its default, so the change reached one record and not the other.
    EXPECT_EQ (output.headphones[1]->headphoneColour.get(), juce::Colour());

    EXPECT_EQ (propertyNames (console.getChildWithName (IDs::OUTPUT)).size(), 15u);
    EXPECT_EQ (console.getChildWithName (IDs::OUTPUT)[IDs::outputMonLevel].isDouble(), true);
}

TEST_F (ConsoleRecordsTest, MixLevelTravelsAsText)
{
    SyncProperty<LevelWithAnchorT> mix (&rig.client, 0, { IDs::MIX }, IDs::mixLevelWithAnchor, {});
    EXPECT_EQ (mix.get(), LevelWithAnchorT()) << "a number holds no bar and reads as the default";

    mix.set ({ 1234567.0f, 0.001f });
    // Each half is written with six significant digits, so 1234567 is rounded to 1.23457e+06 in
    // the tree.
    EXPECT_EQ (console.getChildWithName (IDs::MIX)[IDs::mixLevelWithAnchor].toString(), "1.23457e+06|0.001");

    console.getChildWithName (IDs::MIX).setProperty (IDs::mixLevelWithAnchor, "0.25|", nullptr);
    // With a bar present, an empty anchor reads as 0; without one, both halves fall back to -1.
    EXPECT_EQ (mix.get(), LevelWithAnchorT (0.25f, 0.0f));
}

TEST_F (ConsoleRecordsTest, PadAndEffectSetRecordsFillTheirNodes)
{
    DeckSyncTypes::SoundPads pads (&rig.client, { IDs::SOUNDPADS, IDs::PAD });
    EXPECT_TRUE (pads.contains (0));

    // the second pad node has no index yet: a record made for pad 5 gives it one
    const auto padNode = console.getChildWithName (IDs::SOUNDPADS).getChild (1);
    // The 1 is the node's position among the pads and the 5 is the pad's index. The index ends up
    // in both padTriggerControl and padIdx.
    DeckSyncTypes::Pad pad (&rig.client, { IDs::SOUNDPADS, IDs::PAD }, 1, 5);
    EXPECT_EQ ((int) padNode[IDs::padTriggerControl], 5);
    EXPECT_EQ ((int) padNode[IDs::padIdx], 5);
    EXPECT_EQ ((int) padNode[IDs::padTriggerChannel], 1);
    EXPECT_EQ ((int) padNode[IDs::padTriggerOn], 127);
    EXPECT_EQ ((int) padNode[IDs::padTriggerMode], 1);
    EXPECT_EQ ((int) padNode[IDs::padTriggerSend], 2);
    EXPECT_EQ ((double) padNode[IDs::padGain], -12.0);
    EXPECT_EQ (pad.getIndex(), 5);
    EXPECT_TRUE (pads.contains (5)) << "the index written into the node announces the pad";

    DeckSyncTypes::PadEffects effects (&rig.client, { IDs::PADEFFECTS, IDs::EFFECTS_PARAMETERS });
    const auto set = effects.addItem (3);
    // The bare set node at position 0 is left alone, so the new set is found at position 1, with
    // its index 3 stored in the node.
    const auto effectsNode = console.getChildWithName (IDs::PADEFFECTS).getChild (1);
    EXPECT_EQ ((int) effectsNode[IDs::effectsIdx], 3);
    EXPECT_EQ ((double) effectsNode[IDs::pitchShiftSemitones], 7.0);
    EXPECT_EQ (set->reverb.lowCut.getValueText(), "233.0Hz");
    EXPECT_EQ (set->echo.highCut.getValueText(), "5750.0Hz");
    // The interval is the float nearest to a third, so the test computes it the same way rather
    // than from a rounded decimal.
    EXPECT_EQ (set->robot.mix.getInterval(), 1.0f / 3.0f);
    EXPECT_EQ (set->reverb.childPosition, 1);
}
