#pragma once

#include "SmartPads.h"

#include <sync/PadEffectSlot.h>

#include <array>
#include <vector>

/** The voice-effect pads: turns the engaged voice-effect pads into one effect slot per mixer channel
    0 to MaxChannel, which the mixer forwards into that input's effect settings. Each slot keeps the
    pads that engaged on it, oldest first; the newest one drives the slot, its six blocks bound both
    ways member by member, so editing the pad is heard at once. Engaging a pad releases every other
    voice-effect pad that names the same input in the same position (first input against first input,
    never across). The pad whose editor is open drives its inputs even while not engaged, so its
    settings can be auditioned. A slot that no pad drives returns to its defaults.

    Works only while `enabled` is true; disabling connects nothing and leaves the slots as they are.
    Input values outside 0 to MaxChannel (the pads file holds any value) name no slot. Message thread. */
template <int MaxChannel>
class EffectsPads
{
public:
    static constexpr size_t numSlots = (size_t) MaxChannel + 1;

    explicit EffectsPads (SmartPads& pads);
    ~EffectsPads();

    /** The slot of a mixer channel, 0 to MaxChannel (others give slot 0). */
    PadEffectSlot& getSlot (int channel) noexcept;

    /** The pad bound to a channel's slot, -1 none. */
    int getBoundPad (int channel) const noexcept;

    /** The pads engaged on a channel, oldest first. */
    const std::vector<int>& getEngagedPads (int channel) const noexcept;

    LocalProperty<bool> enabled { false };   // set by the engine: true while this program plays the pads

private:
    static constexpr size_t numInputs = 4;

    void setEnabled (bool shouldBeEnabled);
    void connectPad (int index, SmartPad::ModeType mode);
    void disconnectPad (int index);
    void applyPad (int index);
    void refreshSlots();
    int driverOf (int slot);
    void bindPadToSlot (int index, int slot);
    void unbindSlot (int slot);
    void onSelectedPadChanged (int index);
    void releaseEverything();

    /** The pad at index when the model has it (not the shared default pad). */
    SmartPad* padAt (int index);
    static std::array<LocalProperty<int>*, numInputs> inputsOf (SmartPad& pad) noexcept;
    static bool isSlot (int channel) noexcept { return channel >= 0 && channel <= MaxChannel; }

    SmartPads& model;
    std::array<PadEffectSlot, numSlots> slots;
    std::array<std::vector<int>, numSlots> engaged;
    std::array<int, numSlots> boundPad;
    std::array<SmartPad*, numSlots> boundPadObject {};   // kept: the range may hide the pad before it is unbound

    // Per pad: `active` and the four inputs while the pad is a voice-effect pad.
    std::array<std::array<sigslot::scoped_connection, (size_t) SmartPads::numPads>, 1 + numInputs> padConnections;
    // Per pad, while enabled: its mode's before and changed signals.
    std::array<std::array<sigslot::scoped_connection, (size_t) SmartPads::numPads>, 2> modeConnections;
    // The selected pad's mode and inputs, and the selection itself, while enabled.
    std::array<sigslot::scoped_connection, 1 + numInputs> selectedPadConnections;
    sigslot::scoped_connection selectionConnection;
    sigslot::scoped_connection enabledConnection;

    JUCE_DECLARE_NON_COPYABLE (EffectsPads)
};

extern template class EffectsPads<16>;
