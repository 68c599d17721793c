/*
 * Sends local changes of the two pairing states, each under its own code, and polls both back
 * together. One pending flag serves the pair.
 */
#include "WirelessPairing.h"

using State = WirelessDevice::PairingState;

WirelessPairing::WirelessPairing (WirelessDevice* o) : WirelessFeatureBlock (*o, { 24, 0, false })
{
    connection1 = tx1Pairing.changed.connect ([this] (State s)
    {
        if (! isGuarded())
            sendValue (s, 0);
    });
    connection2 = tx2Pairing.changed.connect ([this] (State s)
    {
        if (! isGuarded())
            sendValue (s, 1);
    });
}

bool WirelessPairing::sendValue (State state, int transmitter)
{
    // Raised for either transmitter, so a change of one also drops the next read of the other.
    pendingChange = true;
    if (state == State::paired)
        return true;
    const auto byte = static_cast<std::uint8_t> (state);
    return sendData (codeOf (transmitter), &byte, 1);
}

bool WirelessPairing::queryValue (int transmitter, std::uint8_t& state)
{
    return readData (codeOf (transmitter), &state, 1);
}

bool WirelessPairing::poll (bool synchronous)
{
    std::uint8_t first = 0, second = 0;
    // Both reads must succeed before anything is applied, so the two states always come from the
    // same poll; a failed first read skips the second.
    if (! queryValue (0, first) || ! queryValue (1, second))
        return false;
    applyRead (synchronous, pendingChange, [this, first, second]
    {
        tx1Pairing.set (State { first });
        tx2Pairing.set (State { second });
    });
    return true;
}
