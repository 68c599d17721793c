#include "CommsInputDevice.h"

#include <hid/HidDevices.h>
#include <platform/audio/HeldCaptureEndpoint.h>

namespace
{
/** The capture volume of the sound card on the HID device's USB device. */
class SystemEndpoint final : public CommsInputDevice::ImplBase
{
public:
    SystemEndpoint (HidDevices& registry, const LocalProperty<int>& targetId, const LocalProperty<std::uint8_t>& ch,
                    platform::audio::AudioSystem& audioSystem)
        : ImplBase (registry, targetId, ch), audio (audioSystem)
    {
    }

    bool isReady() const override { return hasDeviceInfo() && held.isHeld(); }

    bool open (bool& hardwareVolume, float& minDb, float& maxDb, float& stepDb) override
    {
        hardwareVolume = false;
        held.release();

        if (! ImplBase::open (hardwareVolume, minDb, maxDb, stepDb))
            return false;

        // Without a volume for this channel the endpoint stays held: ready, but not available. A
        // range that cannot be read lets go of the card, so the next tick looks again instead of
        // finding the endpoint ready and never asking for the range again.
        return held.open (audio, deviceInfo->usbInterfaceId, channel.get(), hardwareVolume, minDb, maxDb, stepDb);
    }

    void close() override
    {
        ImplBase::close();
        held.release();
    }

    bool setLevel (float dB) override { return held.setLevel (channel.get(), dB); }
    bool getLevel (float& dB) override { return held.getLevel (channel.get(), dB); }

private:
    platform::audio::AudioSystem& audio;
    platform::audio::HeldCaptureEndpoint held;
};

/** Stands in when a factory makes nothing: never finds an endpoint. */
class NoEndpoint final : public CommsInputDevice::ImplBase
{
public:
    using ImplBase::ImplBase;
    bool open (bool& hardwareVolume, float&, float&, float&) override { return hardwareVolume = false; }
    bool setLevel (float) override { return false; }
    bool getLevel (float&) override { return false; }
};
} // namespace

CommsInputDevice::ImplBase::ImplBase (HidDevices& registry, const LocalProperty<int>& targetDeviceId,
                                      const LocalProperty<std::uint8_t>& ch)
    : hidDevices (registry), target (targetDeviceId), channel (ch)
{
}

bool CommsInputDevice::ImplBase::open (bool&, float&, float&, float&)
{
    deviceInfo = hidDevices.getDeviceInfo (target.get());

    // A device that names no audio interface has no endpoint of its own; it must not take another
    // device's microphone.
    return deviceInfo.has_value() && deviceInfo->usbInterfaceId.isNotEmpty();
}

CommsInputDevice::ImplFactory CommsInputDevice::systemEndpoints (platform::audio::AudioSystem& system)
{
    return [&system] (HidDevices& registry, const LocalProperty<int>& target, const LocalProperty<std::uint8_t>& ch) -> std::unique_ptr<ImplBase> {
        return std::make_unique<SystemEndpoint> (registry, target, ch, system);
    };
}

CommsInputDevice::CommsInputDevice (HidDevices& registry, const ImplFactory& makeImpl)
    : CommsTargeteable (registry), impl (makeImpl ? makeImpl (registry, targetDeviceId, channel) : nullptr)
{
    if (impl == nullptr)
        impl = std::make_unique<NoEndpoint> (registry, targetDeviceId, channel);

    targetConnection = targetDeviceId.changed.connect (&CommsInputDevice::onTargetChanged, this);
}

CommsInputDevice::~CommsInputDevice()
{
    stopTimer();
    closeEndpoint();
    targetConnection.disconnect();
    levelConnection.disconnect();
    impl.reset();
}

bool CommsInputDevice::isReady() const
{
    return targetDeviceId.get() != -1 && impl->isReady();
}

void CommsInputDevice::onTargetChanged (int id)
{
    closeEndpoint();
    levelConnection.disconnect();

    if (id == -1)
    {
        stopTimer();
        return;
    }

    levelConnection = level.changed.connect (&CommsInputDevice::applyLevel, this);
    startTimer (pollIntervalMs);
    timerCallback();
}

void CommsInputDevice::applyLevel (float dB)
{
    if (targetDeviceId.get() != -1 && impl->isReady())
        impl->setLevel (dB);
}

void CommsInputDevice::closeEndpoint()
{
    impl->close();
    available.set (false);
    minLevel.set (0.0f);
    maxLevel.set (0.0f);
}

void CommsInputDevice::timerCallback()
{
    if (targetDeviceId.get() == -1 || ! impl->isReady())
        reopen();

    if (targetDeviceId.get() == -1)
        return;

    if (! impl->isReady() || ! available.get() || ! impl->hasDeviceInfo())
        return;

    float v = 0.0f;
    if (! impl->getLevel (v))
        return;

    // A NaN on either side counts as a change; the new level also goes back to the endpoint once
    // through applyLevel.
    level.set (v);
}

void CommsInputDevice::reopen()
{
    if (impl->isReady())
        return;

    bool hardwareVolume = false;
    float minDb = 0.0f, maxDb = 0.0f, stepDb = 0.0f;

    if (impl->open (hardwareVolume, minDb, maxDb, stepDb))
    {
        if (hardwareVolume)
        {
            minLevel.set (minDb);
            maxLevel.set (maxDb);
            levelStep.set (stepDb);
        }
        available.set (hardwareVolume);
        return;
    }

    minLevel.set (0.0f);
    maxLevel.set (0.0f);
    levelStep.set (0.0f);
    available.set (false);
}
