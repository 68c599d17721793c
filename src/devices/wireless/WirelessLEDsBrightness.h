#pragma once

#include "WirelessFeatureBlock.h"

/** LED brightness. Plain encoding: the value itself in the configured form. Alternate encoding (the
    owner sets `alternateEncoding`): code 61 with [target, level], target 0 for the device itself or the
    transmitter (relayCode - 12) when relayed; level 0 to 3 stand for 223, 254, 1 and 2. */
class WirelessLEDsBrightness : private WirelessFeatureBlock
{
public:
    WirelessLEDsBrightness (WirelessDevice* owner, std::uint8_t code, std::uint8_t relayCode, bool relayed);

    LocalProperty<WirelessDevice::LEDsBrightnessType> value { WirelessDevice::LEDsBrightnessType { 223 } };
    /** Set by each send; the next apply of a read clears it and drops that read. Any thread. */
    std::atomic<bool> pendingChange { false };
    /** Message thread (its owner sets it when it reads the receiver's compact status); read by sends. */
    std::atomic<bool> alternateEncoding { false };

    /** Reads the value back under the guard; message thread. */
    void refresh();
    /** Sends v as a change would, without the guard test; the exchange's result. */
    bool sendValue (WirelessDevice::LEDsBrightnessType v);

    /** The alternate encoding's level for a brightness, and the brightness a read level stands for. */
    static std::uint8_t alternateLevel (WirelessDevice::LEDsBrightnessType v);
    static WirelessDevice::LEDsBrightnessType fromAlternateLevel (std::uint8_t level);

private:
    sigslot::scoped_connection connection;
};
