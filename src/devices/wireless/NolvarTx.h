#pragma once

#include "WirelessTxDevice.h"

/** The Nolvar kit's small transmitter (product 105) connected on its own: the device answers none of
    the reads, so the object only carries the senders. */
class NolvarTx : public WirelessTxDevice
{
public:
    explicit NolvarTx (HidDevices& registry);
    ~NolvarTx() override;

    /** Nothing to read. */
    void refresh() override;

private:
    JUCE_DECLARE_NON_COPYABLE (NolvarTx)
};
