/*
 * Both pairing states share one handler, and the request it sends does not say which transmitter
 * is meant; guarded changes and states other than pairing send nothing.
 */
#include "NolvarPairing.h"

using State = WirelessDevice::PairingState;

NolvarPairing::NolvarPairing (WirelessDevice* receiver) : WirelessFeatureBlock (*receiver, {})
{
    connection1 = tx1Pairing.changed.connect ([this] (State s) { stateChanged (s); });
    connection2 = tx2Pairing.changed.connect ([this] (State s) { stateChanged (s); });
}

void NolvarPairing::stateChanged (State state)
{
    if (isGuarded() || state != State::pairing)
        return;
    WirelessPackets::ControlPayload payload { 'M', 3 }, reply {};
    owner.exchangeReport1 (payload, reply);
}
