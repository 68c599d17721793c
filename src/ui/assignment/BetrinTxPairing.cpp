/*
 * Fills the row with one dark colour; the constructor keeps neither argument.
 */
#include "BetrinTxPairing.h"

BetrinTxPairing::BetrinTxPairing (MixoraSession::AudioDeviceChannel&, MixoraSession&) {}

void BetrinTxPairing::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff171717));
}
