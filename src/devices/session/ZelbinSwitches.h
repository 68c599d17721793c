#pragma once

#include <sync/Property_Base.h>

/** A device record's switches of a ZelbinUsb microphone. */
struct ZelbinSwitches
{
    LocalProperty<bool> param5Switch { false };
    LocalProperty<bool> inputMute { false };
};
