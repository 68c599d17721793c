#pragma once

#include "WirelessTxDevice.h"

/** The JastelII kit's transmitter (product 110): only polled, never refreshed. */
class JastelIITx : public WirelessTxDevice
{
public:
    explicit JastelIITx (HidDevices& registry);
    ~JastelIITx() override;

    /** Nothing to read beyond the poll. */
    void refresh() override;

private:
    JUCE_DECLARE_NON_COPYABLE (JastelIITx)
};
