#pragma once

#include <sync/Property_Base.h>

/** A device record's switches of a Hadrel or a Pettar microphone. */
struct ZentriMuteSwitches
{
    LocalProperty<bool> inputMute { false };
    LocalProperty<bool> param5Switch { false };
};
