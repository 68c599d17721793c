#pragma once

#include "WirelessBackLight.h"
#include "WirelessChargeCase.h"
#include "WirelessGainAssist.h"
#include "WirelessPairing.h"
#include "WirelessRxDevice.h"
#include "WirelessSafetyChannel.h"

#include <devices/HighPassFiltrable.h>

/** The Kestal kit's receiver (product 88, variant 0; 97, variant 1). Its routing is kept consistent
    with the safety channel and the receiver's command-6 value: routing 2 is the safety channel, every
    routing is mirrored into command 6, and routings 3 to 10 also set a bit of the command-39 byte,
    whose top bit (`command39Enabled`) enables it. The frame settings travel together as command 40.
    A charge case that is present makes the transmitters unreachable. Product 97 may leave codes 40
    and 39 unanswered in the refresh. */
class KestalRx : public WirelessRxDevice,
                 public WirelessPairing,
                 public WirelessBackLight,
                 public WirelessGainAssist,
                 public WirelessSafetyChannel,
                 public WirelessChargeCase
{
public:
    /** 0 to 10: 2 turns the safety channel on; 3 to 10 also set bit (value - 3) of the command-39 byte. */
    enum class RoutingType : std::int32_t {};
    /** 0 to 5, sent as the device's frame codes 8, 0, 2, 12, 14, 6. */
    enum class FrameRate : std::int32_t {};

    KestalRx (HidDevices& registry, bool hostControlled, bool variant);
    ~KestalRx() override;

    /** Codes 10 (= 1) and 19 (= 3). */
    LocalProperty<WirelessDevice::ButtonModeType> buttonMode {};
    LocalProperty<RoutingType> routing {};
    /** Bit 7 of the command-39 byte; its handler runs even under the refresh guard. */
    LocalProperty<bool> command39Enabled { false };
    LocalProperty<FrameRate> frameRate {};
    /** Bit 7 of byte 0 of command 40. */
    LocalProperty<bool> frameFlag { false };
    /** Bytes 1 to 4 of command 40, little-endian. */
    LocalProperty<std::uint32_t> frameValue { 0 };
    LocalProperty<std::uint8_t> command39Value { 0 };
    LocalProperty<bool> command36Flag { false };
    LocalProperty<HighPassFiltrable> highPass {};   // code 37
    /** Sends command 40 with the rate's code and a zero flag and value, guarded or not. */
    sigslot::signal_st<> zeroFrameRequested;

    /** 1: the refresh goes on without replies to codes 40 and 39. */
    const bool variant;

    /** The receiver poll, the safety channel, pairing, backlight, gain assist and charge case, each
        only after the one before succeeded. */
    bool poll (bool synchronous) override;
    /** Reads everything back; host-controlled it first hands the routing to the host (safety channel
        off, command 6 = 0, output gain mode 3). */
    void refresh() override;

    /** Command 40 with the rate's code (bit 7 = flag) and the value; false, nothing sent, for a rate
        outside 0 to 5. */
    bool sendFrame (FrameRate rate, bool flag, std::uint32_t value);

    /** The device's frame code of a rate, and the rate of a code; nothing outside the table. */
    static std::optional<std::uint8_t> frameCode (FrameRate rate);
    static std::optional<FrameRate> frameRateOfCode (std::uint8_t deviceCode);

private:
    void routingChanged (RoutingType r);
    void command39EnabledChanged (bool enabled);
    void sendSetting (std::uint8_t command, std::uint8_t value);
    void sendCurrentFrame();

    // Message thread only.
    bool routingApplying = false;
    bool refreshInProgress = false;

    sigslot::scoped_connection buttonConnection, routingConnection, enableConnection, frameRateConnection,
        frameFlagConnection, frameValueConnection, command36Connection, highPassConnection, zeroFrameConnection,
        command39Connection, command6Connection, safetyConnection, chargeCaseConnection;

    JUCE_DECLARE_NON_COPYABLE (KestalRx)
};
