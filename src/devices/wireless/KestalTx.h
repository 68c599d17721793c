#pragma once

#include "WirelessChargeCase.h"
#include "WirelessDropoutEnabled.h"
#include "WirelessGainAssist.h"
#include "WirelessLEDsBrightness.h"
#include "WirelessRecMode.h"
#include "WirelessTxDevice.h"

#include <devices/HighPassFiltrable.h>

/** The Kestal kit's transmitter (products 86, 95) connected directly: gain assist, LEDs, recording
    mode, charge case and drop-out, and its button mode, high-pass and time-out settings. */
class KestalTx : public WirelessTxDevice,
                 public WirelessGainAssist,
                 public WirelessLEDsBrightness,
                 public WirelessRecMode,
                 public WirelessChargeCase,
                 public WirelessDropoutEnabled
{
public:
    explicit KestalTx (HidDevices& registry);
    ~KestalTx() override;

    /** Codes 10 (= 1) and 4 (not 2); read back as 1 for code 10 = 1, else 2 for code 4 = 0, else 0. */
    LocalProperty<WirelessDevice::ButtonModeType> buttonMode {};
    LocalProperty<HighPassFiltrable> highPass {};   // code 37
    LocalProperty<bool> timeoutEnabled { false };   // code 35

    /** The base poll, the charge case, then gain assist, each only after the one before succeeded. */
    bool poll (bool synchronous) override;
    /** The transmitter refresh, the blocks, then codes 10, 4, 37 and 35 (all or nothing). */
    void refresh() override;

private:
    void sendSetting (std::uint8_t code, std::uint8_t value);

    sigslot::scoped_connection buttonConnection, highPassConnection, timeoutConnection;

    JUCE_DECLARE_NON_COPYABLE (KestalTx)
};
