#pragma once

#include <engine/MixTypeMixora.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MixoraSession;

/** The mixes the output selectors offer for the devices connected now, and their pictures. The names
    are mixDisplayName's with the session's countConnectedDevices. */

/** A new white picture of the mix; null for a value outside 0..8. */
std::unique_ptr<juce::Drawable> getMixIcon (int mixType);

/** Whether a list of mixes offers the type now: the headphone mixes 2 to 4 only while that many devices
    are connected and the device channel before them is the maker's own, USB2 only while a console is
    connected and a product 0x55 device holds a device slot, every other mix of 0..8 always. */
bool isMixOffered (MixoraSession& session, int mixType);

/** A row of a list of mixes, as both output selectors draw it: the highlighted row of an enabled item on
    #363636 in white, other rows in white (half transparent when disabled), the mix's picture iconLeft px
    in at most 20 px wide, the text centred over the whole row. */
void drawMixMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isActive, bool isHighlighted,
                      const juce::String& text, const juce::Drawable* icon, int iconLeft, const juce::Font& font);

/** The menu and combo-box item id of a mix type, and back. */
constexpr int mixItemId (int mixType) noexcept { return mixType + 1; }
