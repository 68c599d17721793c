#pragma once

#include <sync/HeadphoneProperties.h>

#include <array>
#include <optional>

/** The console's output settings: four headphone outputs, thirteen mix-minus buses (the i-th
    "MIXMINUSES" node each) and the monitor, Bluetooth, multitrack and recording settings of its
    "OUTPUT" node. Every default is 0 or false. Held by the console device object. Message thread,
    like the properties it holds. */
class ConsoleOutputProperties
{
public:
    static constexpr int numHeadphones = 4;
    static constexpr int numMixMinuses = 13;

    explicit ConsoleOutputProperties (SyncTree* tree);

    /** Slots 0..3, all filled by construction. */
    std::array<std::optional<HeadphoneProperties>, numHeadphones> headphones;
    /** Slots 0..12, all filled by construction. */
    std::array<std::optional<SyncProperty<MixMinusType>>, numMixMinuses> mixMinuses;

    SyncProperty<bool> outputMonAutoMute;
    SyncProperty<bool> outputMonAutoMuteActive;
    SyncProperty<bool> outputMonMute;
    SyncProperty<bool> outputMonFixed;
    SyncProperty<float> outputMonLevel;
    SyncProperty<bool> outputBTAutoMute;
    SyncProperty<bool> outputBTAutoMuteActive;
    SyncProperty<bool> outputBTMute;
    SyncProperty<float> outputBTLevel;
    SyncProperty<OutputMultiModeType> outputMultiMode;
    SyncProperty<bool> outputMultiBypass;
    SyncProperty<OutputMultiModeType> recordingMultitrackMode;
    SyncProperty<bool> recordingProcessingBypass;
    SyncProperty<bool> outputPrefader;
    SyncProperty<CompressionQualityType> recordingCompressionQuality;

private:
    // The buses come first, in slot order, before the output node's members.
    static SyncTree* fillSlots (ConsoleOutputProperties& self, SyncTree* tree);

    JUCE_DECLARE_NON_COPYABLE (ConsoleOutputProperties)
};
