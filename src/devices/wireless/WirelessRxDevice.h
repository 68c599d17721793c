#pragma once

#include "WirelessGainMode.h"
#include "WirelessTxThruDevice.h"

#include <memory>

/** A wireless receiver: its gain mode, its command-6 value and the two transmitters linked to it by
    radio, which it owns as WirelessTxThruDevice objects (channels 0 and 1) and polls with its own poll.
    The transmitter objects follow the receiver's target, taking each new one before the receiver's
    refresh polls them, and speak the receiver's packet size.

    Host-controlled receivers hold command 20 at 1 while the object exists (sent after every refresh,
    0 at destruction while the device is present) and leave command 6 alone.

    Threads: all exchanges of a poll, the transmitters' included, run on the receiver's timer thread;
    observables change on the message thread only. */
class WirelessRxDevice : public WirelessDevice, public WirelessGainMode
{
public:
    WirelessRxDevice (HidDevices& registry, bool hostControlled);
    ~WirelessRxDevice() override;

    LocalProperty<unsigned char> command6Value { 0 };
    /** While true both transmitters count as unreachable. */
    LocalProperty<bool> transmittersSuspended { false };

    const bool hostControlled;
    /** Report the transmitters with the compact status; set by the model's constructor. */
    bool compactTransmitterStatus = false;
    /** A user change of command6Value went out since the last poll; message thread. */
    std::atomic<bool> pendingChange { false };

    const std::unique_ptr<WirelessTxThruDevice> firstTransmitter, secondTransmitter;

    /** The receiver's reads, then each transmitter's; the update runs now when synchronous, else on the
        message thread. False when the receiver's reads failed. */
    bool poll (bool synchronous) override;
    /** Under the guard: the base refresh, the command-1 value passed on and, host-controlled, [20, 1]. */
    void refresh() override;
    /** Also sets the transmitter objects' size: their commands go through this receiver. */
    int setShortPackets (bool shortPackets) override;

protected:
    /** The receiver's command-1 value to each connected transmitter object, under its guard. */
    void propagateCommand1();

private:
    void command6Changed (unsigned char value);
    void applyPoll (bool command6Read, std::uint8_t command6, bool firstReachable, bool secondReachable);

    // Mirrors transmittersSuspended for the poll thread; written on the message thread.
    std::atomic<bool> suspended { false };

    sigslot::scoped_connection command6Connection, suspendedConnection, targetLink;

    JUCE_DECLARE_NON_COPYABLE (WirelessRxDevice)
};
