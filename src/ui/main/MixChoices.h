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

/** The menu and combo-box item id of a mix type, and back. */
constexpr int mixItemId (int mixType) noexcept { return mixType + 1; }
