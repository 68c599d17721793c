#pragma once

#include "ChannelUID.h"

#include <devices/session/DeviceState.h>
#include <hid/HidDeviceInfo.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** What the mixer session asks of the device layer: the active device records and their lookups, the
    device registry's facts about a device, and the source lists of the channel views. The program's
    implementation reads the device session and the registry (DeviceSessionAccess); tests give fake
    records. Message thread. */
class SessionDeviceAccess
{
public:
    using UID = BaseSessionInfo::UID;
    using UIDSignal = sigslot::signal_base<sigslot::detail::null_mutex, UID>;

    virtual ~SessionDeviceAccess() = default;

    /** The uids of the active records. */
    virtual std::vector<UID> getActiveDeviceUids() const = 0;
    /** The active record of uid, or null: a write whose record is missing is skipped by the caller. */
    virtual DeviceState* findDeviceState (const UID& uid) = 0;
    virtual bool isInputReady (const UID& uid) const = 0;
    /** Whether the device must be updated before use: the device session's cached check, and for a
        receiver's transmitter channel whether the transmitter's firmware is outdated. */
    virtual bool needsFirmwareUpdate (const UID& uid) = 0;
    /** The registry's facts about a present device. */
    virtual std::optional<HidDeviceInfo> getDeviceInfo (int deviceId) const = 0;
    virtual int getInputChannelCount (int deviceId) = 0;
    virtual int getOutputChannelCount (int deviceId) = 0;
    /** The device carries the on-device processing block. */
    virtual bool hasOnBoardProcessing (int deviceId) const = 0;
    /** The generation a processing record of the device takes (0 none). */
    virtual int getProcessingGeneration (int deviceId) const = 0;
    /** The sources the connected devices offer, in the channel views' order. */
    virtual std::vector<ChannelUID> listAvailableSources() = 0;
    /** What the views call a source of product productId; empty when the device is unknown. */
    virtual juce::String getSourceDisplayName (const ChannelUID& source, std::uint16_t productId) = 0;

    UIDSignal deviceListChanged;          // a record was activated or released
    UIDSignal transmitterChannelRemoved;  // a receiver reported a channel empty
    sigslot::signal_base<sigslot::detail::null_mutex, int> deviceRemoved;   // a HID device left
};
