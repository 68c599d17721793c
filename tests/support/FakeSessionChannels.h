#pragma once

#include <engine/SessionChannelSource.h>

#include <array>
#include <set>

namespace testsupport
{
/** Session channels that tests set directly. */
class FakeSessionChannels final : public SessionChannelSource
{
public:
    DeviceChannel getDeviceChannel (int slot) const override
    {
        return slot >= 0 && slot < 7 ? slots[static_cast<size_t> (slot)] : DeviceChannel {};
    }
    bool hasVirtualChannel (int id) const override { return virtualIds.count (id) != 0; }

    /** A maker's device by HID device id (kind 1) in slot, feeding mixer input mixerChannel. */
    DeviceChannel& makerDevice (int slot, int deviceId, int captureChannels, std::uint32_t bitmap = 1, int headphone = -1)
    {
        auto& c = slots[static_cast<size_t> (slot)];
        c = {};
        c.commsUID = (1ull << 32) | static_cast<std::uint32_t> (deviceId);
        c.inputChannelBitmap = bitmap;
        c.numDeviceChannels = captureChannels;
        c.headphoneIndex = headphone;
        c.mixerChannel = static_cast<MixerChannelTypeMixora> (slot);
        return c;
    }

    /** Another maker's input by its endpoint key in slot. */
    DeviceChannel& otherDevice (int slot, const juce::String& key, int captureChannels, std::uint32_t bitmap = 1)
    {
        auto& c = slots[static_cast<size_t> (slot)];
        c = {};
        c.commsUID = static_cast<std::uint32_t> (slot);
        c.inputChannelBitmap = bitmap;
        c.isNonTalmirDevice = true;
        c.nonTalmirDeviceUID = key;
        c.numDeviceChannels = captureChannels;
        c.mixerChannel = static_cast<MixerChannelTypeMixora> (slot);
        return c;
    }

    std::array<DeviceChannel, 7> slots;
    std::set<int> virtualIds;
};
} // namespace testsupport
