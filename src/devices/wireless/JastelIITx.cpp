/*
 * The empty refresh override keeps the base transmitter refresh from running.
 */
#include "JastelIITx.h"

JastelIITx::JastelIITx (HidDevices& registry) : WirelessTxDevice (registry) {}

JastelIITx::~JastelIITx()
{
    stopPolling();
}

void JastelIITx::refresh()
{
}
