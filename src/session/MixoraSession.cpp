#include "MixoraSession.h"

bool MixoraSession::hasNoChannels() const
{
    for (const auto& c : deviceChannels)
        if (! c.uid.get().hasNoDevice())
            return false;

    for (const auto& c : virtualChannels)
        if (! c.uid.get().hasNoDevice())
            return false;

    return true;
}

SessionChannelSource::DeviceChannel MixoraSession::getDeviceChannel (int slot) const
{
    if (slot < 0 || slot >= numDeviceChannels)
        return {};

    const auto& c = deviceChannels[static_cast<size_t> (slot)];
    DeviceChannel d;
    d.commsUID = c.uid.get().uid.asUint64();
    d.inputChannelBitmap = c.uid.get().inputChannelBitmap;
    d.isNonTalmirDevice = c.isNonTalmirDevice.get();
    d.nonTalmirDeviceUID = c.nonTalmirDeviceUID.get();
    d.numDeviceChannels = c.numDeviceChannels.get();
    d.headphoneIndex = c.headphoneIndex.get();
    d.mixerChannel = c.mixerChannel;
    return d;
}

bool MixoraSession::hasVirtualChannel (int id) const
{
    for (const auto& c : virtualChannels)
        if (! c.uid.get().hasNoDevice() && c.uid.get().uid.deviceId == id)
            return true;
    return false;
}
