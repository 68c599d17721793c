/*
 * Runs a receiver whose routing and coarse gains have commands of their own, and derives the
 * pairing states from the transmitters' connections. poll reads the device first and applies the
 * values on the message thread, at once when synchronous and queued otherwise, then goes on to the
 * base poll. Property handlers send changes unless refreshGuard is up. A pairing of the first
 * transmitter ends when either transmitter connects, when the first one's connection is lost, or
 * when the timeout expires.
 */
#include "NolvarRx.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr std::uint8_t routingCommand = 20;
constexpr std::uint8_t firstGainCommand = 62;
constexpr std::uint8_t secondGainCommand = 65;
constexpr std::uint8_t ledCode = 12;

using Gain = WirelessDevice::CoarseGain;
using Pairing = WirelessDevice::PairingState;
} // namespace

NolvarRx::NolvarRx (HidDevices& registry, bool hc, bool camera, int timeoutMs)
    : WirelessRxDevice (registry, hc),
      NolvarPairing (this),
      WirelessLEDsBrightness (this, ledCode, 0, false),
      cameraVariant (camera),
      pairingTimeoutMs (timeoutMs)
{
    compactTransmitterStatus = true;
    WirelessGainMode::sendsEnabled = false;
    WirelessLEDsBrightness::alternateEncoding = true;

    routingConnection = routing.changed.connect ([this] (KestalRx::RoutingType r)
    {
        if (refreshGuard || hostControlled)
            return;
        const auto byte = static_cast<std::uint8_t> (r);
        sendSetCommand (routingCommand, &byte, 1, 0);
    });
    coarseConnection = coarseGain.changed.connect ([this] (Gain g)
    {
        if (refreshGuard)
            return;
        const auto byte = firstGainByte (g);
        sendSetCommand (firstGainCommand, &byte, 1, 0);
    });
    secondCoarseConnection = secondCoarseGain.changed.connect ([this] (Gain g)
    {
        // The plain receiver has no second gain: nothing goes to it.
        if (refreshGuard || ! cameraVariant)
            return;
        const auto byte = secondGainByte (g);
        sendSetCommand (secondGainCommand, &byte, 1, 0);
    });
    firstConnectedConnection = firstTransmitter->connected.changed.connect ([this] (bool c) { firstConnectedChanged (c); });
    secondConnectedConnection = secondTransmitter->connected.changed.connect ([this] (bool c) { secondConnectedChanged (c); });
    pairingConnection = tx1Pairing.changed.connect ([this] (Pairing s) { firstPairingChanged (s); });
}

NolvarRx::~NolvarRx()
{
    stopPolling();
    const auto target = getExchangeTarget();
    // The routing is handed back only while there is still a target (-1 means none) and the
    // registry still knows the device.
    if (hostControlled && ! routingWasOff && target != -1 && getRegistry().getDeviceInfo (target))
    {
        const std::uint8_t on = 1;
        sendSetCommand (routingCommand, &on, 1, 0);
    }
}

std::uint8_t NolvarRx::firstGainByte (Gain gain)
{
    switch (static_cast<int> (gain))
    {
        case 0: return 10;
        case 1: return 14;
        case 2: return 16;
        default: return 0;
    }
}

std::uint8_t NolvarRx::secondGainByte (Gain gain)
{
    switch (static_cast<int> (gain))
    {
        case 1: return 12;
        case 2: return 18;
        default: return 0;
    }
}

// Only the three bytes that firstGainByte gives for gains 0 to 2 are accepted. Its fallback 0 has
// no gain here, so a 0 read back leaves the property unchanged.
std::optional<Gain> NolvarRx::firstGainFromByte (std::uint8_t byte)
{
    switch (byte)
    {
        case 10: return Gain { 0 };
        case 14: return Gain { 1 };
        case 16: return Gain { 2 };
        default: return std::nullopt;
    }
}

Gain NolvarRx::secondGainFromByte (std::uint8_t byte)
{
    // Each byte other than 0 and 18 reads as gain 1, not just the 12 that secondGainByte sends for
    // it, so this decoder always has an answer.
    return byte == 0 ? Gain { 0 } : byte == 18 ? Gain { 2 } : Gain { 1 };
}

bool NolvarRx::poll (bool synchronous)
{
    std::uint8_t routingByte = 0, secondGain = 0;
    const bool routingRead = sendGetCommand (routingCommand, &routingByte, 1, 0);
    // Only a value read is applied: a failed read is no gain of 0.
    const bool secondGainRead = cameraVariant && sendGetCommand (secondGainCommand, &secondGain, 1, 0);
    // Giving up here, before anything is applied, also drops a second gain that was read
    // successfully and skips the base poll.
    if (! routingRead)
        return false;

    if (synchronous)
        routingWasOff = routingByte == 0;

    // The queued call may run after this object is gone, so it holds a weak reference and copies
    // of the bytes instead of using `this`.
    auto apply = [weak = getWeakReference(), routingByte, secondGainRead, secondGain]
    {
        auto* self = dynamic_cast<NolvarRx*> (weak.get());
        if (self == nullptr)
            return;
        // The guard is raised inside the lambda because it must be up when the properties are set;
        // one raised around the queuing would be down again by then.
        const GuardScope scope (self->refreshGuard);
        if (! self->hostControlled)
            self->routing.set (KestalRx::RoutingType { routingByte });
        if (secondGainRead)
            self->secondCoarseGain.set (secondGainFromByte (secondGain));
    };
    if (synchronous)
        apply();
    else
        juce::MessageManager::callAsync (std::move (apply));

    return WirelessRxDevice::poll (synchronous);
}

void NolvarRx::refresh()
{
    if (getRole() == Role::None)
        return;

    WirelessRxDevice::refresh();
    WirelessLEDsBrightness::refresh();

    const GuardScope scope (refreshGuard);
    std::uint8_t byte = 0;
    // A failed read or a byte without a gain keeps the current coarse gain: 14 sets gain 1,
    // whereas 15 changes nothing.
    if (sendGetCommand (firstGainCommand, &byte, 1, 0))
        if (const auto gain = firstGainFromByte (byte))
            coarseGain.set (*gain);
    if (cameraVariant && sendGetCommand (secondGainCommand, &byte, 1, 0))
        secondCoarseGain.set (secondGainFromByte (byte));
    // This has to come last: the receiver refresh above leaves command 20 at 1, which would undo a
    // 0 sent earlier.
    if (hostControlled)
    {
        const std::uint8_t off = 0;
        sendSetCommand (routingCommand, &off, 1, 0);
    }
}

Pairing NolvarRx::firstTransmitterOutcome() const
{
    return firstTransmitter->connected.get() ? Pairing::paired : Pairing::notPaired;
}

void NolvarRx::firstConnectedChanged (bool connectedNow)
{
    // A change in either direction overwrites a pairing in progress, so the timeout then finds
    // nothing left to end.
    tx1Pairing = connectedNow ? Pairing::paired : Pairing::notPaired;
}

void NolvarRx::secondConnectedChanged (bool connectedNow)
{
    if (! connectedNow)
    {
        tx2Pairing = Pairing::notPaired;
        return;
    }
    tx2Pairing = Pairing::paired;
    // The second transmitter answering ends a pairing of the first one at once.
    if (tx1Pairing.get() == Pairing::pairing)
        tx1Pairing = firstTransmitterOutcome();
}

void NolvarRx::firstPairingChanged (Pairing state)
{
    if (state != Pairing::pairing)
        return;
    runAfter (pairingTimeoutMs, [this]
    {
        // The state is checked again because a connection change may have settled the pairing
        // during the wait, and that result must stand.
        if (tx1Pairing.get() == Pairing::pairing)
            tx1Pairing = firstTransmitterOutcome();
    });
}
