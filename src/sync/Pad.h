#pragma once

#include <sync/Identifiers.h>
#include <sync/SyncProperty.h>
#include <sync/SyncSignal.h>

namespace DeckSyncTypes
{
/** The typed view of one of the console's sound pad nodes ("PAD" under "SOUNDPADS"). A plain
    record: every member is bound to the node at one child position, and a fresh node receives
    every default, "padTriggerControl" and "padIdx" being the pad's index. The pad array makes and
    shares these records; the smart-pad bridge reads and writes the members. Message thread, like
    the properties it holds. */
class Pad
{
public:
    // Values the console sends, stored as ints.
    enum class PadTypeIds : int {};
    enum class PlayModeIds : int {};
    enum class TransportIds : int {};
    enum class MixerMode : int {};
    enum class TriggerMode : int {};
    enum class TriggerSend : int {};
    enum class TriggerType : int {};

    /** path leads to the pad nodes ("SOUNDPADS", "PAD"); childPosition is the node's place among
        its siblings, index the pad's own index. */
    Pad (SyncTree* tree, const std::vector<juce::Identifier>& path, int childPosition, int index);

    Pad (const Pad&) = delete;
    Pad& operator= (const Pad&) = delete;

    /** The index the pad array keys this record by: the node's "padIdx". */
    int getIndex() const { return padIdx.get(); }

    SyncProperty<int> padColourIndex;
    SyncProperty<bool> padActive;
    SyncProperty<bool> padLoop;
    SyncProperty<bool> padReplay;
    SyncProperty<PadTypeIds> padType;
    SyncProperty<juce::String> padName;
    SyncProperty<double> padProgress;
    SyncSignal<double> padProgressRequestSignal;
    SyncProperty<juce::String> padFilePath;
    SyncProperty<PlayModeIds> padPlayMode;
    SyncProperty<double> padEnvStart;
    SyncProperty<double> padEnvFadeIn;
    SyncProperty<double> padEnvFadeOut;
    SyncProperty<double> padEnvStop;
    SyncSignal<TransportIds> padTransportReqSignal;
    SyncProperty<MixerMode> padMixerMode;
    SyncProperty<TriggerMode> padMixerTriggerMode;
    SyncProperty<bool> padMixerCensorCustom;
    SyncProperty<juce::String> padMixerCensorFilePath;
    SyncProperty<float> padMixerFadeInSeconds;
    SyncProperty<float> padMixerFadeOutSeconds;
    SyncProperty<bool> padMixerFadeExcludeHost;
    SyncProperty<bool> padMixerBackChannelMic2;
    SyncProperty<bool> padMixerBackChannelMic3;
    SyncProperty<bool> padMixerBackChannelMic4;
    SyncProperty<bool> padMixerBackChannelUsb1Comms;
    SyncProperty<bool> padMixerBackChannelUsb2Main;
    SyncProperty<bool> padMixerBackChannelBluetooth;
    SyncProperty<bool> padMixerBackChannelZorvi1;
    SyncProperty<bool> padMixerBackChannelZorvi2;
    SyncProperty<bool> padMixerBackChannelZorvi3;
    SyncProperty<int> padEffectInput;
    SyncProperty<TriggerMode> padEffectTriggerMode;
    SyncProperty<int> padSIPPhoneBookEntry;
    SyncProperty<int> padSIPCallSlot;
    SyncProperty<TriggerMode> padTriggerMode;
    SyncProperty<TriggerSend> padTriggerSend;
    SyncProperty<TriggerType> padTriggerType;
    SyncProperty<bool> padTriggerCustom;
    SyncProperty<int> padTriggerControl;
    SyncProperty<int> padTriggerChannel;
    SyncProperty<int> padTriggerOn;
    SyncProperty<int> padTriggerOff;
    SyncProperty<bool> padIsInternal;
    SyncProperty<float> padGain;   // plain decibels, no curve
    SyncProperty<int> padIdx;
};
} // namespace DeckSyncTypes

/** A pad's transport request is "padTransportReqSignal", 0 by default. */
template <>
struct SyncSignalShortForm<DeckSyncTypes::Pad::TransportIds>
{
    static juce::Identifier identifier() { return IDs::padTransportReqSignal; }
    static DeckSyncTypes::Pad::TransportIds defaultValue() { return {}; }
};
