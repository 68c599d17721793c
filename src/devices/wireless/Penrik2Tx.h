#pragma once

#include "WirelessButtonMode.h"
#include "WirelessLEDsBrightness.h"
#include "WirelessLavGain.h"
#include "WirelessRecMode.h"
#include "WirelessTxDevice.h"

/** The Penrik2 kit's transmitter (products 30, 41, 45) connected directly: recording and button modes
    (linked), lavalier gain and LEDs. Firmware older than 2.3.3 speaks 27-byte packets. */
class Penrik2Tx : public WirelessTxDevice,
                  public WirelessRecMode,
                  public WirelessButtonMode,
                  public WirelessLavGain,
                  public WirelessLEDsBrightness
{
public:
    explicit Penrik2Tx (HidDevices& registry);
    ~Penrik2Tx() override;

    /** The transmitter refresh, then the recording mode, button mode, lavalier gain and LEDs. */
    void refresh() override;
    bool usesShortPackets (FirmwareVersion firmware) const override;

    /** The first firmware that speaks 36-byte packets. */
    static constexpr FirmwareVersion firstLongPacketFirmware { 2, 3, 3 };

private:
    JUCE_DECLARE_NON_COPYABLE (Penrik2Tx)
};
