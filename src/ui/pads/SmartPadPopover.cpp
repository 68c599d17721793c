/*
 * Keeps the two references and gives the still empty editor a fixed size.
 */
#include "SmartPadPopover.h"

SmartPadPopover::SmartPadPopover (MixoraSession&, MixoraSmartPads& pads, SoundPadAssigner& padAssigner, juce::AudioFormatManager&)
    : smartPads (pads), assigner (padAssigner)
{
    juce::ignoreUnused (smartPads, assigner);
    setSize (439, 417);
}
