#pragma once

#include "WirelessDropoutEnabled.h"
#include "WirelessGainAssist.h"
#include "WirelessLEDsBrightness.h"
#include "WirelessRecMode.h"
#include "WirelessTxDevice.h"

#include <devices/HighPassFiltrable.h>

/** The Quibrel transmitter (products 99 and 61): gain assist, recording mode, LEDs and drop-out, and
    seven settings of its own, each sent in direct form on change (unless guarded) without the
    pending-change flag. */
class Quibrel : public WirelessTxDevice,
                public WirelessGainAssist,
                public WirelessRecMode,
                public WirelessLEDsBrightness,
                public WirelessDropoutEnabled
{
public:
    explicit Quibrel (HidDevices& registry);
    ~Quibrel() override;

    /** Code 10: 1 is sent and read as 1, everything else as 0. */
    LocalProperty<WirelessDevice::ButtonModeType> buttonMode {};
    LocalProperty<HighPassFiltrable> highPass {};   // code 37
    LocalProperty<bool> timeoutEnabled { false };   // code 35
    LocalProperty<bool> lockMute { false };         // code 4
    /** The three bytes of code 11, always sent together. */
    LocalProperty<std::uint8_t> code11Byte0 { 0 };
    LocalProperty<std::uint8_t> code11Byte1 { 0 };
    LocalProperty<std::uint8_t> code11Byte2 { 0 };

    /** The base poll, then gain assist only when that succeeded. */
    bool poll (bool synchronous) override;
    /** The transmitter refresh, the blocks, then codes 10, 37, 35 and 4 (all or nothing) and code 11. */
    void refresh() override;

private:
    void sendSetting (std::uint8_t code, std::uint8_t value);
    void sendCode11();

    sigslot::scoped_connection buttonConnection, highPassConnection, timeoutConnection, lockMuteConnection,
        code11Connection0, code11Connection1, code11Connection2;

    JUCE_DECLARE_NON_COPYABLE (Quibrel)
};
