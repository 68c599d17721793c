/*
 * Leaves all sending to the transmitter base and turns the refresh into a no-op.
 */
#include "NolvarTx.h"

NolvarTx::NolvarTx (HidDevices& registry) : WirelessTxDevice (registry) {}

NolvarTx::~NolvarTx()
{
    stopPolling();
}

void NolvarTx::refresh()
{
}
