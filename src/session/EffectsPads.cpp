/*
 * Connects voice effect pads to a fixed set of effect slots, so that a slot carries the settings
 * of the pad that drives it. Pad, mode and selection signals update the engaged lists and end in
 * refreshSlots, which asks driverOf for each slot's pad and binds, unbinds or resets the slot.
 * Enabling builds all connections from the pads' present state, and disabling takes them down. The
 * boundPad and boundPadObject arrays record what is bound and must change together.
 */
#include "EffectsPads.h"

#include <sync/EffectBlockBinding.h>

#include <algorithm>

template <int MaxChannel>
EffectsPads<MaxChannel>::EffectsPads (SmartPads& pads) : model (pads)
{
    // Must come before setEnabled, whose release step unbinds every slot whose entry is not -1.
    boundPad.fill (-1);
    enabledConnection = enabled.changed.connect (&EffectsPads::setEnabled, this);
    setEnabled (enabled.get());
}

template <int MaxChannel>
EffectsPads<MaxChannel>::~EffectsPads()
{
    enabledConnection.disconnect();
    releaseEverything();
}

template <int MaxChannel>
PadEffectSlot& EffectsPads<MaxChannel>::getSlot (int channel) noexcept
{
    jassert (isSlot (channel));
    // A channel out of range gets slot 0, so the reference is valid in release builds too, where
    // the assertion is gone.
    return slots[(size_t) (isSlot (channel) ? channel : 0)];
}

template <int MaxChannel>
int EffectsPads<MaxChannel>::getBoundPad (int channel) const noexcept
{
    return isSlot (channel) ? boundPad[(size_t) channel] : -1;
}

template <int MaxChannel>
const std::vector<int>& EffectsPads<MaxChannel>::getEngagedPads (int channel) const noexcept
{
    return engaged[(size_t) (isSlot (channel) ? channel : 0)];
}

// Accepts a pad only when it reports the index asked for; an index that names no pad of its own
// gives nullptr.
template <int MaxChannel>
SmartPad* EffectsPads<MaxChannel>::padAt (int index)
{
    auto& pad = model.getPad (index);
    return pad.getIndex() == index ? &pad : nullptr;
}

template <int MaxChannel>
std::array<LocalProperty<int>*, EffectsPads<MaxChannel>::numInputs> EffectsPads<MaxChannel>::inputsOf (SmartPad& pad) noexcept
{
    return { &pad.fxInput1, &pad.fxInput2, &pad.fxInput3, &pad.fxInput4 };
}

// Connections go first, so that unbinding and clearing the lists cannot call back into this
// object.
template <int MaxChannel>
void EffectsPads<MaxChannel>::releaseEverything()
{
    for (auto& perPad : modeConnections)
        for (auto& c : perPad)
            c.disconnect();

    for (auto& perPad : padConnections)
        for (auto& c : perPad)
            c.disconnect();

    for (auto& c : selectedPadConnections)
        c.disconnect();

    selectionConnection.disconnect();

    // The pads outlive this object: their signals must not keep slots that go with it.
    for (int s = 0; s < (int) numSlots; ++s)
        if (boundPad[(size_t) s] != -1)
            unbindSlot (s);

    for (auto& list : engaged)
        list.clear();
}

template <int MaxChannel>
void EffectsPads<MaxChannel>::setEnabled (bool shouldBeEnabled)
{
    // Also runs when enabling, so a repeated call starts from nothing and does not engage a pad
    // twice.
    releaseEverything();

    if (! shouldBeEnabled)
        return;

    for (int i = 0; i < SmartPads::numPads; ++i)
    {
        auto* pad = padAt (i);
        if (pad == nullptr)
            continue;

        // The signal before a mode change drops the connections of the old kind; the one after it
        // connects the pad if its new kind is voiceEffect.
        modeConnections[0][(size_t) i] = pad->mode.before.connect ([this, i] (SmartPad::ModeType) { disconnectPad (i); });
        modeConnections[1][(size_t) i] = pad->mode.changed.connect ([this, i] (SmartPad::ModeType m) { connectPad (i, m); });
    }

    selectionConnection = model.selectedPad.changed.connect (&EffectsPads::onSelectedPadChanged, this);

    for (int i = 0; i < SmartPads::numPads; ++i)
        if (auto* pad = padAt (i))
            connectPad (i, pad->mode.get());

    // Pads engaged while the effects were off take their slots now.
    for (int i = 0; i < SmartPads::numPads; ++i)
        if (auto* pad = padAt (i); pad != nullptr && pad->mode.get() == SmartPad::ModeType::voiceEffect && pad->active.get())
            for (auto* input : inputsOf (*pad))
                if (const int f = input->get(); isSlot (f) && std::find (engaged[(size_t) f].begin(), engaged[(size_t) f].end(), i) == engaged[(size_t) f].end())
                    engaged[(size_t) f].push_back (i);

    // Ends in refreshSlots, which also binds the pads just added to the lists.
    onSelectedPadChanged (model.selectedPad.get());
}

template <int MaxChannel>
void EffectsPads<MaxChannel>::connectPad (int index, SmartPad::ModeType mode)
{
    if (mode != SmartPad::ModeType::voiceEffect)
        return;

    auto* pad = padAt (index);
    if (pad == nullptr)
        return;

    // Row 0 holds the active connections, rows 1 to 4 those of the four inputs.
    padConnections[0][(size_t) index] = pad->active.changed.connect ([this, index] (bool) { applyPad (index); });

    const auto inputs = inputsOf (*pad);
    for (size_t k = 0; k < numInputs; ++k)
        padConnections[1 + k][(size_t) index] = inputs[k]->changed.connect ([this, index] (int) { applyPad (index); });
}

template <int MaxChannel>
void EffectsPads<MaxChannel>::disconnectPad (int index)
{
    for (auto& perPad : padConnections)
        perPad[(size_t) index].disconnect();

    // The pad's kind is changing: whatever it drove it drives no more, as if it were released (the
    // model's own release comes after this connection is gone).
    bool wasEngaged = false;
    for (auto& list : engaged)
    {
        const auto it = std::find (list.begin(), list.end(), index);
        if (it != list.end())
        {
            list.erase (it);
            wasEngaged = true;
        }
    }

    // A selected pad can hold a slot without being engaged, so a bound pad needs the refresh too.
    if (wasEngaged || std::find (boundPad.begin(), boundPad.end(), index) != boundPad.end())
        refreshSlots();
}

template <int MaxChannel>
void EffectsPads<MaxChannel>::applyPad (int a)
{
    auto* pad = padAt (a);
    if (pad == nullptr)
        return;

    if (pad->active.get())
    {
        const auto mine = inputsOf (*pad);

        for (int i = 0; i < SmartPads::numPads; ++i)
        {
            auto* other = i != a ? padAt (i) : nullptr;
            if (other == nullptr || other->mode.get() != SmartPad::ModeType::voiceEffect)
                continue;

            const auto theirs = inputsOf (*other);
            bool shares = false;
            // Inputs are compared position by position, and values that are no slot never match.
            // If pads 2 and 5 both have fxInput1 at 3, engaging 5 releases 2.
            for (size_t k = 0; k < numInputs; ++k)
                shares = shares || (isSlot (mine[k]->get()) && mine[k]->get() == theirs[k]->get());

            // This signals the other pad's change, so its own applyPad takes it off the lists
            // before this pad is added.
            if (shares)
                other->active.set (false);
        }

        for (auto* input : mine)
        {
            const int f = input->get();
            if (! isSlot (f))
                continue;

            // Lists keep the order of engagement, newest last, and hold a pad once; disconnectPad
            // relies on that when it erases a single entry.
            auto& list = engaged[(size_t) f];
            if (std::find (list.begin(), list.end(), a) == list.end())
                list.push_back (a);
        }
    }
    else
    {
        // Searches every list instead of the pad's present inputs, which may have changed since it
        // was engaged.
        for (auto& list : engaged)
            list.erase (std::remove (list.begin(), list.end(), a), list.end());
    }

    refreshSlots();
}

// The selected voice effect pad wins when one of its inputs names the slot, engaged or not;
// otherwise the newest engaged pad drives. With 2 and 5 engaged and 7 selected on the slot, 7
// drives; once 7 is deselected 5 does, and after 5 is released, 2. No candidate gives -1.
template <int MaxChannel>
int EffectsPads<MaxChannel>::driverOf (int slot)
{
    if (auto* selected = padAt (model.selectedPad.get()); selected != nullptr && selected->mode.get() == SmartPad::ModeType::voiceEffect)
        for (auto* input : inputsOf (*selected))
            if (input->get() == slot)
                return selected->getIndex();

    const auto& list = engaged[(size_t) slot];
    return list.empty() ? -1 : list.back();
}

template <int MaxChannel>
void EffectsPads<MaxChannel>::refreshSlots()
{
    for (int s = 0; s < (int) numSlots; ++s)
    {
        const int driver = driverOf (s);

        if (driver != -1)
        {
            bindPadToSlot (driver, s);
            continue;
        }

        if (boundPad[(size_t) s] != -1)
            unbindSlot (s);

        // Reset only after unbinding: through a two-way binding the defaults would overwrite the
        // pad's own settings.
        slots[(size_t) s].reset();
    }
}

template <int MaxChannel>
void EffectsPads<MaxChannel>::bindPadToSlot (int index, int slot)
{
    if (boundPad[(size_t) slot] == index)
        return;

    auto* pad = padAt (index);
    if (pad == nullptr)
        return;

    // The old pad must leave first, or both pads would be linked through the slot and change each
    // other's settings.
    if (boundPad[(size_t) slot] != -1)
        unbindSlot (slot);

    auto& s = slots[(size_t) slot];
    bindEffectBlockBothWays (pad->reverb, s.reverb);
    bindEffectBlockBothWays (pad->echo, s.echo);
    bindEffectBlockBothWays (pad->pitchShift, s.pitchShift);
    bindEffectBlockBothWays (pad->distortion, s.distortion);
    bindEffectBlockBothWays (pad->voiceDisguise, s.voiceDisguise);
    bindEffectBlockBothWays (pad->robot, s.robot);
    boundPad[(size_t) slot] = index;
    boundPadObject[(size_t) slot] = pad;
}

template <int MaxChannel>
void EffectsPads<MaxChannel>::unbindSlot (int slot)
{
    // Uses the object stored when binding, and clears both records before the blocks are unbound,
    // so a nested call already finds the slot free.
    auto* pad = boundPadObject[(size_t) slot];
    boundPad[(size_t) slot] = -1;
    boundPadObject[(size_t) slot] = nullptr;

    if (pad == nullptr)
        return;

    auto& s = slots[(size_t) slot];
    unbindEffectBlockBothWays (pad->reverb, s.reverb);
    unbindEffectBlockBothWays (pad->echo, s.echo);
    unbindEffectBlockBothWays (pad->pitchShift, s.pitchShift);
    unbindEffectBlockBothWays (pad->distortion, s.distortion);
    unbindEffectBlockBothWays (pad->voiceDisguise, s.voiceDisguise);
    unbindEffectBlockBothWays (pad->robot, s.robot);
}

template <int MaxChannel>
void EffectsPads<MaxChannel>::onSelectedPadChanged (int index)
{
    // Drops the previous selection's connections, so only the selected pad's mode and inputs are
    // followed here. An index that names no pad connects nothing, and the refresh falls back to
    // engaged pads.
    for (auto& c : selectedPadConnections)
        c.disconnect();

    if (auto* pad = padAt (index))
    {
        selectedPadConnections[0] = pad->mode.changed.connect ([this] (SmartPad::ModeType) { refreshSlots(); });
        const auto inputs = inputsOf (*pad);
        for (size_t k = 0; k < numInputs; ++k)
            selectedPadConnections[1 + k] = inputs[k]->changed.connect ([this] (int) { refreshSlots(); });
    }

    refreshSlots();
}

// The member definitions live in this source file, so another channel count needs its own
// instantiation here to link.
template class EffectsPads<16>;
