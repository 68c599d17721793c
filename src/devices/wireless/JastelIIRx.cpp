/*
 * Reduces the receiver to polling: its refresh is empty, and its poll goes straight to
 * WirelessDevice, past WirelessRxDevice::poll.
 */
#include "JastelIIRx.h"

JastelIIRx::JastelIIRx (HidDevices& registry, bool hc) : WirelessRxDevice (registry, hc)
{
    WirelessGainMode::convertOnModeChange = false;
}

JastelIIRx::~JastelIIRx()
{
    stopPolling();
}

bool JastelIIRx::poll (bool synchronous)
{
    return WirelessDevice::poll (synchronous);
}

void JastelIIRx::refresh()
{
}
