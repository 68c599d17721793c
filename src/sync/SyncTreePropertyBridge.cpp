/*
 * Three factories that tie an application value to one property of a tree node, each fixing the
 * node path, the value types and the default. They only construct: neither side has been copied to
 * the other yet, so a caller that wants the tree's value to win still has to call propertyChanged
 * once.
 */
#include "SyncTreePropertyBridge.h"

#include <sync/Identifiers.h>

std::unique_ptr<SyncTreePropertyBridge<int, int>> makeInputSourceIntBridge (
    LocalProperty<int>& value, SyncTree* tree, int childIndex,
    const juce::Identifier&, const juce::Identifier& property)
{
    return std::make_unique<SyncTreePropertyBridge<int, int>> (value, tree, childIndex,
                                                               std::vector<juce::Identifier> { IDs::INPUTSOURCE }, property, 0);
}

std::unique_ptr<SyncTreePropertyBridge<unsigned char, float>> makeChannelUcharBridge (
    LocalProperty<unsigned char>& value, SyncTree* tree, int childIndex,
    const juce::Identifier&, const juce::Identifier& property)
{
    // The tree side holds a float, hence the 0.0f default; BridgeConversion maps between byte and
    // float in both directions.
    return std::make_unique<SyncTreePropertyBridge<unsigned char, float>> (value, tree, childIndex,
                                                                           std::vector<juce::Identifier> { IDs::CHANNEL }, property, 0.0f);
}

std::unique_ptr<SyncTreePropertyBridge<bool, bool>> makeChannelBoolBridge (
    LocalProperty<bool>& value, SyncTree* tree, int childIndex,
    const juce::Identifier&, const juce::Identifier& property)
{
    return std::make_unique<SyncTreePropertyBridge<bool, bool>> (value, tree, childIndex,
                                                                 std::vector<juce::Identifier> { IDs::CHANNEL }, property, false);
}
