/*
 * Binds the console's output settings to the sync tree: headphones and mix-minus buses by slot
 * number, the remaining settings on one shared output node. The slots are filled while the first
 * output setting is being constructed, which fixes the order in which properties attach to the
 * tree.
 */
#include "ConsoleOutputProperties.h"

#include <sync/Identifiers.h>

namespace
{
std::vector<juce::Identifier> outputPath() { return { IDs::OUTPUT }; }
} // namespace

// Returns tree unchanged so that the call can stand as a constructor argument.
SyncTree* ConsoleOutputProperties::fillSlots (ConsoleOutputProperties& self, SyncTree* tree)
{
    for (int i = 0; i < numHeadphones; ++i)
        self.headphones[(size_t) i].emplace (tree, i);

    // The index i picks the node, so slot and node numbers must stay equal.
    for (int i = 0; i < numMixMinuses; ++i)
        self.mixMinuses[(size_t) i].emplace (tree, i, std::vector<juce::Identifier> { IDs::MIXMINUSES },
                                             IDs::outputMixMinus, MixMinusType {});
    return tree;
}

// The call to fillSlots is safe in order only because both arrays are declared before
// outputMonAutoMute and so already exist; moving that member above them would fill unconstructed
// arrays.
ConsoleOutputProperties::ConsoleOutputProperties (SyncTree* tree)
    : outputMonAutoMute (fillSlots (*this, tree), -1, outputPath(), IDs::outputMonAutoMute, false),
      outputMonAutoMuteActive (tree, -1, outputPath(), IDs::outputMonAutoMuteActive, false),
      outputMonMute (tree, -1, outputPath(), IDs::outputMonMute, false),
      outputMonFixed (tree, -1, outputPath(), IDs::outputMonFixed, false),
      outputMonLevel (tree, -1, outputPath(), IDs::outputMonLevel, 0.0f),
      outputBTAutoMute (tree, -1, outputPath(), IDs::outputBTAutoMute, false),
      outputBTAutoMuteActive (tree, -1, outputPath(), IDs::outputBTAutoMuteActive, false),
      outputBTMute (tree, -1, outputPath(), IDs::outputBTMute, false),
      outputBTLevel (tree, -1, outputPath(), IDs::outputBTLevel, 0.0f),
      outputMultiMode (tree, -1, outputPath(), IDs::outputMultiMode, OutputMultiModeType {}),
      outputMultiBypass (tree, -1, outputPath(), IDs::outputMultiBypass, false),
      recordingMultitrackMode (tree, -1, outputPath(), IDs::recordingMultitrackMode, OutputMultiModeType {}),
      recordingProcessingBypass (tree, -1, outputPath(), IDs::recordingProcessingBypass, false),
      outputPrefader (tree, -1, outputPath(), IDs::outputPrefader, false),
      recordingCompressionQuality (tree, -1, outputPath(), IDs::recordingCompressionQuality, CompressionQualityType {})
{
}
