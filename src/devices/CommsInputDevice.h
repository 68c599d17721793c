#pragma once

#include <devices/records/CommsTargeteable.h>

#include <hid/HidDeviceInfo.h>
#include <platform/audio/AudioSystem.h>

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

/** The capture volume of one HID device's microphone, as the computer's audio system sees it. While
    attached it looks for the device's capture endpoint every 200 ms until it holds one, then polls the
    level into `level` every 200 ms and writes every change of `level` back to the endpoint. Each device
    state record owns two (the second serves the second channel of a two-input device).
    Message thread only: the timer, the slots and every observable. */
class CommsInputDevice : public juce::Timer, public CommsTargeteable
{
public:
    /** The access to one endpoint. This base keeps the HID information of the target: its `open` looks
        the target up again and answers whether the information is present and names an audio
        interface; `isReady` is `hasDeviceInfo`; `close` drops the information. */
    class ImplBase
    {
    public:
        ImplBase (HidDevices& registry, const LocalProperty<int>& targetDeviceId, const LocalProperty<std::uint8_t>& channel);
        virtual ~ImplBase() = default;

        virtual bool hasDeviceInfo() const { return deviceInfo.has_value(); }
        /** The information is present and the endpoint is held. */
        virtual bool isReady() const { return hasDeviceInfo(); }
        /** Opens the endpoint of the target for the present channel. hardwareVolume tells whether the
            endpoint has a volume control for the channel; the range and step are in dB. */
        virtual bool open (bool& hardwareVolume, float& minDb, float& maxDb, float& stepDb);
        virtual void close() { deviceInfo.reset(); }
        virtual bool setLevel (float dB) = 0;
        virtual bool getLevel (float& dB) = 0;

    protected:
        HidDevices& hidDevices;
        const LocalProperty<int>& target;
        const LocalProperty<std::uint8_t>& channel;
        std::optional<HidDeviceInfo> deviceInfo;

    private:
        JUCE_DECLARE_NON_COPYABLE (ImplBase)
    };

    /** Makes the endpoint access of one CommsInputDevice, given the owner's target id and channel. */
    using ImplFactory = std::function<std::unique_ptr<ImplBase> (HidDevices&, const LocalProperty<int>& targetDeviceId,
                                                                 const LocalProperty<std::uint8_t>& channel)>;

    /** The audio system's own endpoints: the capture volume of the sound card on the HID device's USB
        device. system must outlive every object made. */
    static ImplFactory systemEndpoints (platform::audio::AudioSystem& system);

    /** Detached, timer stopped; makeImpl chooses the endpoint access. */
    CommsInputDevice (HidDevices& registry, const ImplFactory& makeImpl);
    ~CommsInputDevice() override;

    /** Which volume is controlled: 0 the endpoint's master volume, n > 0 its channel n - 1. */
    LocalProperty<std::uint8_t> channel { 0 };
    /** The endpoint volume, dB. */
    LocalProperty<float> level { 0.0f };
    LocalProperty<float> minLevel { 0.0f };
    LocalProperty<float> maxLevel { 0.0f };
    /** Volume increment, dB. */
    LocalProperty<float> levelStep { 1.0f };
    /** The endpoint is open and has a hardware volume control for `channel`. */
    LocalProperty<bool> available { false };

    /** Attached and the endpoint held, as the device session's input query asks. */
    bool isReady() const;

    /** One poll: look for the endpoint while it is not held, else read the level. */
    void timerCallback() override;

    static constexpr int pollIntervalMs = 200;

private:
    void onTargetChanged (int id);
    void applyLevel (float dB);
    void closeEndpoint();
    void reopen();

    std::unique_ptr<ImplBase> impl;
    sigslot::scoped_connection targetConnection, levelConnection;

    JUCE_DECLARE_NON_COPYABLE (CommsInputDevice)
};
