#pragma once

#include "WirelessRxDevice.h"

/** The JastelII kit's receiver (product 112): only the base poll runs (battery), so its gain mode, name
    and transmitters are never read; local gain changes are still sent. */
class JastelIIRx : public WirelessRxDevice
{
public:
    JastelIIRx (HidDevices& registry, bool hostControlled);
    ~JastelIIRx() override;

    /** The base poll only. */
    bool poll (bool synchronous) override;
    /** Nothing to read beyond the poll. */
    void refresh() override;

private:
    JUCE_DECLARE_NON_COPYABLE (JastelIIRx)
};
