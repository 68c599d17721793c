#pragma once

#include "WirelessGainAssist.h"
#include "WirelessLEDsBrightness.h"
#include "WirelessPairing.h"
#include "WirelessRxDevice.h"

/** The Betrin kit's receiver (product 70): gain assist, LEDs and pairing beside the receiver's own
    settings, its command-18 value and whether two channels are in use (`dualChannel`: both
    transmitters paired, or one paired and command 18 = 1). One channel sets the receiver's command-6
    value to 1. Host-controlled, a command 18 read as non-zero is forced to 0 and set back to 1 when
    the object goes while the device is present. Firmware older than 1.1.1 speaks 27-byte packets. */
class BetrinRx : public WirelessRxDevice, public WirelessGainAssist, public WirelessLEDsBrightness, public WirelessPairing
{
public:
    BetrinRx (HidDevices& registry, bool hostControlled);
    ~BetrinRx() override;

    LocalProperty<unsigned char> command18Value { 0 };
    LocalProperty<bool> dualChannel { true };

    /** The receiver poll, then pairing only when that succeeded. */
    bool poll (bool synchronous) override;
    /** The receiver refresh, gain assist, LEDs, command 18 and the channel count. */
    void refresh() override;
    bool usesShortPackets (FirmwareVersion firmware) const override;

private:
    void attach (int deviceId);
    void applyChannelRule();
    /** The channel rule, once the object has refreshed since its last target change. */
    void recompute();

    /** Command 18 was forced to 0 and is set back to 1 at destruction; message thread. */
    bool restoreCommand18 = false;

    sigslot::scoped_connection command18Connection, targetConnection;
    // Made again at every target change, none while there is no target.
    sigslot::scoped_connection attachConnections[4];

    JUCE_DECLARE_NON_COPYABLE (BetrinRx)
};
