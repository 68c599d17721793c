#pragma once

#include "BindingSet.h"

#include <devices/BaseSessionInfo.h>
#include <devices/wireless/WirelessTxThruDevice.h>

#include <vector>

/** The binding of a transmitter-channel record (kinds 20 and 21) to the transmitter object of its
    receiver's channel. The record mirrors the transmitter, but its recording mode, button mode and
    command-6 value follow the transmitter one way only: a user change of those leaves the channel out
    of step with its transmitter, and the channel's listeners keep the session's list of such channels.
    The session owns one; the list outlives it. Message thread. */
class TransmitterChannelBinding
{
public:
    using UID = BaseSessionInfo::UID;

    explicit TransmitterChannelBinding (LocalProperty<std::vector<UID>>& outOfSyncTransmitters);

    /** Copies the transmitter's values into the record, binds them and hangs the channel's listeners. */
    void bind (WirelessTxThruDevice& transmitter, DeviceState& record) const;
    /** Undoes bind and clears the record signals the channel's release names. */
    void unbind (WirelessTxThruDevice& transmitter, DeviceState& record) const;
    /** Only the record side of unbind: for a channel whose transmitter object is gone. */
    static void clearRecordSignals (DeviceState& record);

    /** The transmitter's current values into the record, each through `set`. */
    static void refreshTransmitterRecord (DeviceState& record, WirelessTxThruDevice& transmitter);
    /** Whether the record's recording mode, button mode (where the product compares it) and command-6
        value equal the transmitter's. */
    static bool isTransmitterRecordInSync (const DeviceState& record, WirelessTxThruDevice& transmitter);
    /** Puts the record's uid on the out-of-step list or takes it off, as the comparison says. Products
        86, 95 and 99 first hand the record's button mode to the transmitter; nothing while the
        transmitter's status is held. */
    void updateOutOfSyncTransmitters (DeviceState& record, WirelessTxThruDevice& transmitter) const;

private:
    void coupleRecModeToButtonMode (DeviceState& record, WirelessTxThruDevice& transmitter,
                                    WirelessDevice::RecordingModeType mode) const;
    void coupleButtonModeToRecMode (DeviceState& record, WirelessTxThruDevice& transmitter,
                                    WirelessDevice::ButtonModeType mode) const;

    LocalProperty<std::vector<UID>>& outOfSync;
    BindingSet<WirelessTxThruDevice> set;

    JUCE_DECLARE_NON_COPYABLE (TransmitterChannelBinding)
};
