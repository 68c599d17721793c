#pragma once

#include "WirelessGainAssist.h"
#include "WirelessLEDsBrightness.h"
#include "WirelessTxDevice.h"

/** The Betrin kit's transmitter (product 68) connected directly: gain assist and LEDs. Firmware older
    than 1.1.1 speaks 27-byte packets. */
class BetrinTx : public WirelessTxDevice, public WirelessGainAssist, public WirelessLEDsBrightness
{
public:
    explicit BetrinTx (HidDevices& registry);
    ~BetrinTx() override;

    /** The transmitter refresh, gain assist and LEDs. */
    void refresh() override;
    bool usesShortPackets (FirmwareVersion firmware) const override;

    /** The first firmware that speaks 36-byte packets. */
    static constexpr FirmwareVersion firstLongPacketFirmware { 1, 1, 1 };

private:
    JUCE_DECLARE_NON_COPYABLE (BetrinTx)
};
