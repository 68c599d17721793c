#pragma once

#include "SessionDeviceAccess.h"

#include <functional>
#include <vector>

class HidDevices;
class Session;
namespace platform::audio
{
class AudioSystem;
}

/** The program's SessionDeviceAccess: the device session's records and cached firmware checks, the
    registry's device facts and the audio system's endpoint counts. The source lists of the channel
    views come from the owner (they belong to a library above the session). Everything referred to
    must outlive it. Message thread. */
class DeviceSessionAccess final : public SessionDeviceAccess
{
public:
    DeviceSessionAccess (Session& deviceSession, HidDevices& registry, platform::audio::AudioSystem& audioSystem);

    std::vector<UID> getActiveDeviceUids() const override;
    DeviceState* findDeviceState (const UID& uid) override;
    bool isInputReady (const UID& uid) const override;
    bool needsFirmwareUpdate (const UID& uid) override;
    std::optional<HidDeviceInfo> getDeviceInfo (int deviceId) const override;
    int getInputChannelCount (int deviceId) override;
    int getOutputChannelCount (int deviceId) override;
    bool hasOnBoardProcessing (int deviceId) const override;
    int getProcessingGeneration (int deviceId) const override;
    std::vector<ChannelUID> listAvailableSources() override;
    juce::String getSourceDisplayName (const ChannelUID& source, std::uint16_t productId) override;

    /** The channel views' source list and source names; empty answers while unset. */
    std::function<std::vector<ChannelUID>()> sourceList;
    std::function<juce::String (const ChannelUID&, std::uint16_t)> sourceName;

private:
    Session& session;
    HidDevices& hid;
    platform::audio::AudioSystem& audio;
    std::vector<sigslot::scoped_connection> relays;
};
