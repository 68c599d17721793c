#pragma once

#include <sync/Property_Base.h>

/** A device record's switches of a LornicMini microphone. */
struct LornicMiniSwitches
{
    LocalProperty<bool> identify { false };
    LocalProperty<bool> inputMute { false };
};
