#pragma once

#include "KestalRx.h"
#include "NolvarPairing.h"
#include "WirelessLEDsBrightness.h"
#include "WirelessRxDevice.h"

/** The Nolvar kit's receiver: the plain variant (product 106) and the camera variant (125, 129) with a
    second coarse gain. It reports its transmitters through the compact status, has its own routing
    (command 20) and coarse gains (62, 65), pairs through the Nolvar pairing block and uses the
    alternate LED encoding.

    Host-controlled, command 20 is the receiver part's (1 after each refresh, 0 at destruction) and this
    class's (0 at the end of each refresh, 1 at destruction when the routing was on); `routing` then
    neither follows the device nor is sent. */
class NolvarRx : public WirelessRxDevice, public NolvarPairing, public WirelessLEDsBrightness
{
public:
    static constexpr int defaultPairingTimeoutMs = 20000;

    /** A pairing of the first transmitter still in progress after pairingTimeoutMs ends then. */
    NolvarRx (HidDevices& registry, bool hostControlled, bool cameraVariant, int pairingTimeoutMs = defaultPairingTimeoutMs);
    ~NolvarRx() override;

    LocalProperty<KestalRx::RoutingType> routing {};
    /** Command 62; hides the gain-mode block's coarse gain, which this receiver does not send. */
    LocalProperty<WirelessDevice::CoarseGain> coarseGain {};
    /** Command 65, camera variant only. */
    LocalProperty<WirelessDevice::CoarseGain> secondCoarseGain {};

    const bool cameraVariant;

    /** Reads routing (and the second coarse gain), then the receiver poll; nothing when the routing
        read fails. */
    bool poll (bool synchronous) override;
    /** The receiver refresh, the LEDs, the coarse gains and, host-controlled, [20, 0]. */
    void refresh() override;

    // The wire bytes of the coarse gains; nothing for a byte that stands for no gain.
    static std::uint8_t firstGainByte (WirelessDevice::CoarseGain gain);
    static std::uint8_t secondGainByte (WirelessDevice::CoarseGain gain);
    static std::optional<WirelessDevice::CoarseGain> firstGainFromByte (std::uint8_t byte);
    static WirelessDevice::CoarseGain secondGainFromByte (std::uint8_t byte);

private:
    void firstConnectedChanged (bool connectedNow);
    void secondConnectedChanged (bool connectedNow);
    void firstPairingChanged (WirelessDevice::PairingState state);
    /** Paired when the first transmitter is reachable, else not paired. */
    WirelessDevice::PairingState firstTransmitterOutcome() const;

    const int pairingTimeoutMs;
    /** The routing byte of the last synchronous poll was 0; message thread. */
    bool routingWasOff = false;

    sigslot::scoped_connection routingConnection, coarseConnection, secondCoarseConnection, firstConnectedConnection,
        secondConnectedConnection, pairingConnection;

    JUCE_DECLARE_NON_COPYABLE (NolvarRx)
};
