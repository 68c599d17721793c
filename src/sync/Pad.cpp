/*
 * Ties the members of one pad record to a single node of the console tree. The constructor does
 * all the work: it hands the same tree, path and child position to each member, along with the
 * default that member starts from. After that the record has no logic of its own, and callers read
 * and write the members directly. The pad's index enters only as a default value, while getIndex()
 * answers from the padIdx property.
 */
#include "Pad.h"

#include <sync/Identifiers.h>

namespace DeckSyncTypes
{
// The index seeds two members: a fresh node for pad 5 gets padTriggerControl 5 and padIdx 5, so
// untouched pads with different indices also differ in their trigger control. Enum defaults
// written {} are 0, but padTriggerMode starts at 1 and padTriggerSend at 2, so the three
// TriggerMode members do not share one default. padTransportReqSignal is given no identifier or
// default here, because its SyncSignalShortForm specialisation supplies both. Members are
// initialised in the order the header declares them, whatever the order of this list, so a new
// member belongs at the same place in both.
Pad::Pad (SyncTree* tree, const std::vector<juce::Identifier>& path, int childPosition, int index)
    : padColourIndex (tree, childPosition, path, IDs::padColourIndex, 0),
      padActive (tree, childPosition, path, IDs::padActive, false),
      padLoop (tree, childPosition, path, IDs::padLoop, false),
      padReplay (tree, childPosition, path, IDs::padReplay, false),
      padType (tree, childPosition, path, IDs::padType, PadTypeIds {}),
      padName (tree, childPosition, path, IDs::padName, juce::String()),
      padProgress (tree, childPosition, path, IDs::padProgress, 0.0),
      padProgressRequestSignal (tree, childPosition, path, IDs::padProgressRequestSignal, 0.0),
      padFilePath (tree, childPosition, path, IDs::padFilePath, juce::String()),
      padPlayMode (tree, childPosition, path, IDs::padPlayMode, PlayModeIds {}),
      padEnvStart (tree, childPosition, path, IDs::padEnvStart, 0.0),
      padEnvFadeIn (tree, childPosition, path, IDs::padEnvFadeIn, 0.0),
      padEnvFadeOut (tree, childPosition, path, IDs::padEnvFadeOut, 0.0),
      padEnvStop (tree, childPosition, path, IDs::padEnvStop, 0.0),
      padTransportReqSignal (tree, childPosition, path),
      padMixerMode (tree, childPosition, path, IDs::padMixerMode, MixerMode {}),
      padMixerTriggerMode (tree, childPosition, path, IDs::padMixerTriggerMode, TriggerMode {}),
      padMixerCensorCustom (tree, childPosition, path, IDs::padMixerCensorCustom, false),
      padMixerCensorFilePath (tree, childPosition, path, IDs::padMixerCensorFilePath, juce::String()),
      padMixerFadeInSeconds (tree, childPosition, path, IDs::padMixerFadeInSeconds, 0.0f),
      padMixerFadeOutSeconds (tree, childPosition, path, IDs::padMixerFadeOutSeconds, 0.0f),
      padMixerFadeExcludeHost (tree, childPosition, path, IDs::padMixerFadeExcludeHost, false),
      padMixerBackChannelMic2 (tree, childPosition, path, IDs::padMixerBackChannelMic2, false),
      padMixerBackChannelMic3 (tree, childPosition, path, IDs::padMixerBackChannelMic3, false),
      padMixerBackChannelMic4 (tree, childPosition, path, IDs::padMixerBackChannelMic4, false),
      padMixerBackChannelUsb1Comms (tree, childPosition, path, IDs::padMixerBackChannelUsb1Comms, false),
      padMixerBackChannelUsb2Main (tree, childPosition, path, IDs::padMixerBackChannelUsb2Main, false),
      padMixerBackChannelBluetooth (tree, childPosition, path, IDs::padMixerBackChannelBluetooth, false),
      padMixerBackChannelZorvi1 (tree, childPosition, path, IDs::padMixerBackChannelZorvi1, false),
      padMixerBackChannelZorvi2 (tree, childPosition, path, IDs::padMixerBackChannelZorvi2, false),
      padMixerBackChannelZorvi3 (tree, childPosition, path, IDs::padMixerBackChannelZorvi3, false),
      padEffectInput (tree, childPosition, path, IDs::padEffectInput, 0),
      padEffectTriggerMode (tree, childPosition, path, IDs::padEffectTriggerMode, TriggerMode {}),
      padSIPPhoneBookEntry (tree, childPosition, path, IDs::padSIPPhoneBookEntry, 0),
      padSIPCallSlot (tree, childPosition, path, IDs::padSIPCallSlot, 0),
      padTriggerMode (tree, childPosition, path, IDs::padTriggerMode, TriggerMode (1)),
      padTriggerSend (tree, childPosition, path, IDs::padTriggerSend, TriggerSend (2)),
      padTriggerType (tree, childPosition, path, IDs::padTriggerType, TriggerType {}),
      padTriggerCustom (tree, childPosition, path, IDs::padTriggerCustom, false),
      padTriggerControl (tree, childPosition, path, IDs::padTriggerControl, index),
      padTriggerChannel (tree, childPosition, path, IDs::padTriggerChannel, 1),
      padTriggerOn (tree, childPosition, path, IDs::padTriggerOn, 127),
      padTriggerOff (tree, childPosition, path, IDs::padTriggerOff, 0),
      padIsInternal (tree, childPosition, path, IDs::padIsInternal, false),
      padGain (tree, childPosition, path, IDs::padGain, -12.0f),
      padIdx (tree, childPosition, path, IDs::padIdx, index)
{
}
} // namespace DeckSyncTypes
