#pragma once

#include <session/SessionDeviceAccess.h>

#include <map>
#include <memory>
#include <set>

namespace testsupport
{
/** Device records and registry facts that tests set directly, for the mixer session. A record is
    active while it is in `records`; everything else answers from the maps. */
class FakeSessionDevices final : public SessionDeviceAccess
{
public:
    /** Adds (or returns) the active record of uid with its HID facts. */
    DeviceState& addDevice (UID uid, std::uint16_t productId, bool ready = true)
    {
        auto& r = records[key (uid)];
        if (r == nullptr)
            r = std::make_unique<DeviceState>();
        r->deviceId = uid.deviceId;
        r->kind = uid.kind;
        r->active.set (true);
        HidDeviceInfo info;
        info.productId = productId;
        info.serialNumber = "SN" + juce::String (uid.deviceId);
        info.firmwareVersion = { 1, 2, 3 };
        infos[uid.deviceId] = info;
        if (ready)
            readyUids.insert (key (uid));
        return *r;
    }

    /** The device leaves: its record and facts go. */
    void removeDevice (UID uid)
    {
        records.erase (key (uid));
        readyUids.erase (key (uid));
        infos.erase (uid.deviceId);
    }

    void setReady (UID uid, bool ready)
    {
        if (ready)
            readyUids.insert (key (uid));
        else
            readyUids.erase (key (uid));
    }

    std::vector<UID> getActiveDeviceUids() const override
    {
        std::vector<UID> out;
        for (const auto& [k, r] : records)
            out.push_back ({ r->deviceId, r->kind });
        return out;
    }
    DeviceState* findDeviceState (const UID& uid) override
    {
        const auto it = records.find (key (uid));
        return it != records.end() ? it->second.get() : nullptr;
    }
    bool isInputReady (const UID& uid) const override { return readyUids.count (key (uid)) != 0; }
    bool needsFirmwareUpdate (const UID& uid) override { return outdated.count (key (uid)) != 0; }
    std::optional<HidDeviceInfo> getDeviceInfo (int deviceId) const override
    {
        const auto it = infos.find (deviceId);
        return it != infos.end() ? std::optional (it->second) : std::nullopt;
    }
    int getInputChannelCount (int deviceId) override
    {
        if (infos.count (deviceId) == 0)
            return 0;
        const auto it = inputChannelCounts.find (deviceId);
        return it != inputChannelCounts.end() ? it->second : 2;
    }
    int getOutputChannelCount (int deviceId) override { return infos.count (deviceId) ? 2 : 0; }
    bool hasOnBoardProcessing (int deviceId) const override { return processingIds.count (deviceId) != 0; }
    int getProcessingGeneration (int deviceId) const override { return processingIds.count (deviceId) ? 2 : 0; }
    std::vector<ChannelUID> listAvailableSources() override { return sources; }
    juce::String getSourceDisplayName (const ChannelUID& source, std::uint16_t productId) override
    {
        return "Device " + juce::String (source.uid.deviceId) + "/" + juce::String (productId);
    }

    static std::uint64_t key (const UID& uid) { return uid.asUint64(); }

    std::map<std::uint64_t, std::unique_ptr<DeviceState>> records;
    std::map<int, HidDeviceInfo> infos;
    std::set<std::uint64_t> readyUids;
    std::set<std::uint64_t> outdated;   // uids needing a firmware update
    std::set<int> processingIds;
    std::map<int, int> inputChannelCounts;   // capture channels by device id; 2 when not named
    std::vector<ChannelUID> sources;
};
} // namespace testsupport
