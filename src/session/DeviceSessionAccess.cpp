/*
 * Answers questions about devices by forwarding them to the device session, the HID registry or
 * the audio system, and keeps no device state of its own. Registry facts are fetched anew on each
 * call, so an answer follows devices as they come and go. Signals of the session and the registry
 * are passed on to this object's listeners.
 */
#include "DeviceSessionAccess.h"

#include "DeviceChannelCounts.h"

#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <devices/usb/OstrelFxCapability.h>
#include <hid/HidDevices.h>

DeviceSessionAccess::DeviceSessionAccess (Session& deviceSession, HidDevices& registry, platform::audio::AudioSystem& audioSystem)
    : session (deviceSession), hid (registry), audio (audioSystem)
{
    // The scoped connections end with this object. As the last declared member, relays is
    // destroyed first, so no signal arrives while the other members go.
    relays.emplace_back (session.deviceListChanged.connect ([this] (const UID& u) { deviceListChanged (u); }));
    relays.emplace_back (session.transmitterChannelRemoved.connect ([this] (const UID& u) { transmitterChannelRemoved (u); }));
    relays.emplace_back (hid.deviceRemoved.connect ([this] (int id) { deviceRemoved (id); }));
}

std::vector<SessionDeviceAccess::UID> DeviceSessionAccess::getActiveDeviceUids() const
{
    return session.getActiveDeviceUids();
}

DeviceState* DeviceSessionAccess::findDeviceState (const UID& uid)
{
    return session.findActiveDeviceState (uid);
}

bool DeviceSessionAccess::isInputReady (const UID& uid) const
{
    return session.isInputReady (uid);
}

bool DeviceSessionAccess::needsFirmwareUpdate (const UID& uid)
{
    // A transmitter channel is checked by its whole uid, other devices by device id alone. A
    // device the registry does not know counts as needing no update, and the session is not asked.
    if (DeviceKind::isTransmitterChannel (uid.kind))
        return session.isTransmitterFirmwareOutdated (uid);
    return hid.getDeviceInfo (uid.deviceId).has_value() && session.isUpdateRequired (uid.deviceId);
}

std::optional<HidDeviceInfo> DeviceSessionAccess::getDeviceInfo (int deviceId) const
{
    return hid.getDeviceInfo (deviceId);
}

int DeviceSessionAccess::getInputChannelCount (int deviceId)
{
    return getDeviceInputChannelCount (audio, hid.getDeviceInfo (deviceId));
}

int DeviceSessionAccess::getOutputChannelCount (int deviceId)
{
    return getDeviceOutputChannelCount (audio, hid.getDeviceInfo (deviceId));
}

bool DeviceSessionAccess::hasOnBoardProcessing (int deviceId) const
{
    return isOstrelFxCapable (hid, deviceId);
}

int DeviceSessionAccess::getProcessingGeneration (int deviceId) const
{
    return ostrelFxGeneration (hid, deviceId);
}

std::vector<ChannelUID> DeviceSessionAccess::listAvailableSources()
{
    // Calling an empty std::function would throw, so an unset callback gives an empty answer.
    return sourceList ? sourceList() : std::vector<ChannelUID> {};
}

juce::String DeviceSessionAccess::getSourceDisplayName (const ChannelUID& source, std::uint16_t productId)
{
    return sourceName ? sourceName (source, productId) : juce::String {};
}
