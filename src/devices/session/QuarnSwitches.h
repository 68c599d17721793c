#pragma once

#include <sync/Property_Base.h>

/** A device record's switches of a Quarn microphone (param5Switch is its identify switch). */
struct QuarnSwitches
{
    LocalProperty<bool> pad { false };
    LocalProperty<bool> hfBoost { false };
    LocalProperty<bool> param5Switch { false };
};
