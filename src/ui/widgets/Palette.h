#pragma once

#include <juce_graphics/juce_graphics.h>

/** The application palette: 53 numbered colours (ids 0..52) that the look-and-feel and the views ask
    for by number. An id outside 0..52 gives transparent black. Reads only constants, so any thread may
    call it. */
juce::Colour getPaletteColour (int id);
