#pragma once

#include "WirelessBackLight.h"
#include "WirelessButtonMode.h"
#include "WirelessRxDevice.h"
#include "WirelessSafetyChannel.h"

/** The Penrik2 kit's receiver (products 31, 42, 46): button mode, backlight and safety channel beside
    the receiver's own settings. Firmware older than 2.3.3 speaks 27-byte packets. Not host-controlled,
    it has its transmitters' channels cleared periodically. */
class Penrik2Rx : public WirelessRxDevice, public WirelessButtonMode, public WirelessBackLight, public WirelessSafetyChannel
{
public:
    Penrik2Rx (HidDevices& registry, bool hostControlled);
    ~Penrik2Rx() override;

    /** The receiver poll, then the backlight only when that succeeded. */
    bool poll (bool synchronous) override;
    /** The receiver refresh, then button mode and safety channel. */
    void refresh() override;
    bool usesShortPackets (FirmwareVersion firmware) const override;

private:
    JUCE_DECLARE_NON_COPYABLE (Penrik2Rx)
};
