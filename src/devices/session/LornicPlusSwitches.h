#pragma once

#include <sync/Property_Base.h>

/** A device record's switches of a LornicPlus microphone, and the relay of its request signal. */
struct LornicPlusSwitches
{
    LocalProperty<bool> hfBoost { false };
    LocalProperty<bool> param5Switch { false };
    sigslot::signal_base<sigslot::detail::null_mutex> param10Trigger; // relayed to the device's signal of the same name
    sigslot::scoped_connection param10Connection;                     // holds the relay; dropped first
};
