#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The name parts by which the wireless updaters find their images in a kit's archive: an entry is
    the first whose file name holds every part. Keyed "model.image" (image: mainTx, mainRx, radioTx,
    radioRx, appTx, appRx), with a third part where a model names one image two ways (Penrik 2's
    "new" firmware from 1.9.3 on, its "bridge" release). "base" holds the names every model starts
    from. One table, so that the names are data and nowhere else. */
struct WirelessImageName
{
    const char* key;
    std::array<const char*, 2> parts;   // the second may be null
};

/** Every row, in no particular order. */
const std::array<WirelessImageName, 22>& wirelessImageNameTable() noexcept;

/** The parts of the row with key; none for an unknown key. */
juce::StringArray wirelessImageNames (const char* key);
