/*
 * Flips the parameter on a click and passes its change signal on to onChanged.
 */
#include "EffectPowerSwitch.h"

EffectPowerSwitch::EffectPowerSwitch (LocalProperty<bool>& onToEdit) : juce::Button ({}), on (&onToEdit)
{
    onClick = [this] { on->set (! on->get()); };
    onConnection = on->changed.connect ([this] (bool) { onChanged(); });
}

EffectPowerSwitch::~EffectPowerSwitch() = default;
