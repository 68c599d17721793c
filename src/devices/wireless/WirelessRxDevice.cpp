#include "WirelessRxDevice.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr std::uint8_t command6 = 6;
constexpr std::uint8_t command20 = 20;
} // namespace

WirelessRxDevice::WirelessRxDevice (HidDevices& registry, bool hc)
    : WirelessDevice (registry),
      WirelessGainMode (this),
      hostControlled (hc),
      firstTransmitter (std::make_unique<WirelessTxThruDevice> (registry, 0)),
      secondTransmitter (std::make_unique<WirelessTxThruDevice> (registry, 1))
{
    if (! hostControlled)
        command6Connection = command6Value.changed.connect ([this] (unsigned char value) { command6Changed (value); });
    suspendedConnection = transmittersSuspended.changed.connect ([this] (bool on) { suspended = on; });

    // The transmitters take a new target before the receiver's own handling of it: its refresh polls
    // them at once, and the packet size it chooses there is theirs too (commands through the
    // receiver have its size). No poll runs while they change over.
    firstTransmitter->targetDeviceId = targetDeviceId.get();
    secondTransmitter->targetDeviceId = targetDeviceId.get();
    targetLink = targetDeviceId.before.connect ([this] (int id)
    {
        stopPolling();
        firstTransmitter->targetDeviceId = id;
        secondTransmitter->targetDeviceId = id;
    });
}

WirelessRxDevice::~WirelessRxDevice()
{
    stopPolling();
    const auto target = getExchangeTarget();
    if (hostControlled && target != -1 && getRegistry().getDeviceInfo (target))
    {
        const std::uint8_t released = 0;
        sendSetCommand (command20, &released, 1, 0);
    }
    // The members are const: the transmitters go with them, the second one first.
}

void WirelessRxDevice::command6Changed (unsigned char value)
{
    if (refreshGuard)
        return;
    pendingChange = true;
    sendSetCommand (command6, &value, 1, 0);
    const std::uint8_t follow = value == 0 ? 1 : 0;
    sendSetCommand (command20, &follow, 1, 0);
}

bool WirelessRxDevice::poll (bool synchronous)
{
    const bool baseGood = WirelessDevice::poll (false);

    bool good = true;
    bool command6Read = false;
    std::uint8_t command6Byte = 0;
    if (! compactTransmitterStatus)
    {
        good = baseGood && WirelessGainMode::poll();
        if (! hostControlled)
            good = command6Read = sendGetCommand (command6, &command6Byte, 1, 0);
    }

    bool reachable[2] {};
    WirelessTxThruDevice* const transmitters[2] { firstTransmitter.get(), secondTransmitter.get() };
    for (int i = 0; i < 2; ++i)
    {
        auto& t = *transmitters[i];
        // A synchronous poll (the refresh, on the message thread) applies their status now too, so a
        // transmitter's values are in place before it counts as connected, as the posted updates
        // of a timer poll arrive in that order.
        reachable[i] = compactTransmitterStatus ? t.pollCompact (synchronous)
                                                : t.poll (synchronous) && t.readTransmitterName() && ! suspended;
    }

    if (! good)
        return false;

    auto apply = [weak = getWeakReference(), command6Read, command6Byte, first = reachable[0], second = reachable[1]]
    {
        if (auto* self = dynamic_cast<WirelessRxDevice*> (weak.get()))
            self->applyPoll (command6Read, command6Byte, first, second);
    };
    if (synchronous)
        apply();
    else
        juce::MessageManager::callAsync (std::move (apply));
    return true;
}

void WirelessRxDevice::applyPoll (bool command6Read, std::uint8_t command6Byte, bool firstReachable, bool secondReachable)
{
    // Read before a local change reached the device: the device's older value would undo the change.
    if (pendingChange.exchange (false))
        return;

    const GuardScope scope (refreshGuard);
    // Only a value read is applied: in the compact status there is none, and 0 is no reading.
    if (! hostControlled && command6Read)
        command6Value.set (command6Byte);
    firstTransmitter->connected.set (firstReachable);
    secondTransmitter->connected.set (secondReachable);
    propagateCommand1();
}

void WirelessRxDevice::propagateCommand1()
{
    if (compactTransmitterStatus)
        return;
    for (auto* t : { firstTransmitter.get(), secondTransmitter.get() })
    {
        if (! t->connected.get())
            continue;
        const GuardScope scope (t->refreshGuard);
        t->command1Value.set (command1Value.get());
    }
}

void WirelessRxDevice::refresh()
{
    if (getRole() == Role::None)
        return;

    const GuardScope scope (refreshGuard);
    WirelessDevice::refresh();
    propagateCommand1();
    if (hostControlled)
    {
        const std::uint8_t held = 1;
        sendSetCommand (command20, &held, 1, 0);
    }
}

int WirelessRxDevice::setShortPackets (bool shortPackets)
{
    const int size = WirelessDevice::setShortPackets (shortPackets);
    firstTransmitter->setShortPackets (shortPackets);
    secondTransmitter->setShortPackets (shortPackets);
    return size;
}
