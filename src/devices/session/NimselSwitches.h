#pragma once

#include <sync/Property_Base.h>

/** A device record's switches of a Nimsel microphone. */
struct NimselSwitches
{
    LocalProperty<bool> hfBoost { false };
    LocalProperty<bool> param5Switch { false };
};
