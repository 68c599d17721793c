#pragma once

#include "WirelessFeatureBlock.h"

/** Pairing on the Nolvar receiver: setting either state to "pairing" (1) starts it with report-1 "M", 3
    (250 ms for the echo, outcome ignored). Nothing is read; the receiver sets both states from its
    transmitters' link status. */
class NolvarPairing : private WirelessFeatureBlock
{
public:
    explicit NolvarPairing (WirelessDevice* receiver);

    LocalProperty<WirelessDevice::PairingState> tx1Pairing {};
    LocalProperty<WirelessDevice::PairingState> tx2Pairing {};

private:
    void stateChanged (WirelessDevice::PairingState state);

    sigslot::scoped_connection connection1, connection2;
};
