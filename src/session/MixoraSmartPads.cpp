/*
 * Colours the pads from a shared palette and publishes that palette as the choice of colours, once
 * at construction and again on each session uid change.
 */
#include "MixoraSmartPads.h"

#include <sync/PadPalette.h>

MixoraSmartPads::MixoraSmartPads()
{
    // Past the palette's end the colours start over.
    for (int i = 0; i < numPads; ++i)
        pads[(size_t) i]->colour.set (juce::Colour (padPalette[(size_t) i % padPalette.size()]));

    updatePalette();
    sessionUidConnection = sessionUid.changed.connect ([this] (const BaseSessionInfo::UID&) { updatePalette(); });
}

void MixoraSmartPads::updatePalette()
{
    // Local and console pads offer the same twelve colours.
    std::vector<juce::Colour> colours;

    for (const auto argb : padPalette)
        colours.emplace_back (argb);

    palette.set (colours);
}
