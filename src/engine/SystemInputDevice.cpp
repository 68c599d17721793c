/*
 * Polls one capture endpoint and mirrors its presence, volume range and level into observable
 * properties. A new device name closes the old endpoint, starts the timer and polls at once; each
 * tick opens the endpoint if needed, then updates presence and level. Level changes made in the
 * program travel back to the endpoint through a connection that exists only while a name is set.
 */
#include "SystemInputDevice.h"

#include <platform/audio/AudioEndpoints.h>
#include <platform/audio/HeldCaptureEndpoint.h>

namespace
{
/** The capture volume of the audio system's endpoint for the followed key. */
class SystemCapture final : public SystemInputDevice::ImplBase
{
public:
    SystemCapture (const LocalProperty<juce::String>& name, const LocalProperty<std::uint8_t>& ch, platform::audio::AudioSystem& system)
        : deviceName (name), channel (ch), audio (system)
    {
    }

    bool isPresent() override { return platform::audio::captureEndpointExists (audio, deviceName.get()); }
    bool isOpen() const override { return held.isHeld(); }

    bool open (bool& hasVolume, float& minDb, float& maxDb, float& stepDb) override
    {
        // Without a volume for this channel the input stays open, and is not tried again until the
        // next close; a range that cannot be read lets go of the card, so the next tick tries again.
        return held.open (audio, deviceName.get(), channel.get(), hasVolume, minDb, maxDb, stepDb);
    }

    void close() override { held.release(); }

    bool setLevel (float dB) override { return held.setLevel (channel.get(), dB); }
    bool getLevel (float& dB) override { return held.getLevel (channel.get(), dB); }

private:
    // References to the owner's properties, read again on each call, so a changed name or channel
    // needs no new object.
    const LocalProperty<juce::String>& deviceName;
    const LocalProperty<std::uint8_t>& channel;
    platform::audio::AudioSystem& audio;
    platform::audio::HeldCaptureEndpoint held;
};

/** Stands in when a factory makes nothing. */
class NoInput final : public SystemInputDevice::ImplBase
{
public:
    // Inherits the base's answers of not present and not open, so every poll leaves the device
    // unavailable and without volume.
    bool setLevel (float) override { return false; }
    bool getLevel (float&) override { return false; }
};
} // namespace

bool SystemInputDevice::ImplBase::open (bool& hasVolume, float&, float&, float&)
{
    // The range arguments stay untouched, so callers must initialise them.
    hasVolume = false;
    return false;
}

SystemInputDevice::ImplFactory SystemInputDevice::systemEndpoints (platform::audio::AudioSystem& system)
{
    return [&system] (const LocalProperty<juce::String>& name, const LocalProperty<std::uint8_t>& ch) -> std::unique_ptr<ImplBase> {
        return std::make_unique<SystemCapture> (name, ch, system);
    };
}

// The name and channel are declared before impl, so they already exist when the factory receives
// references to them.
SystemInputDevice::SystemInputDevice (const ImplFactory& makeImpl)
    : impl (makeImpl ? makeImpl (deviceName, channel) : nullptr)
{
    // impl is dereferenced without a check everywhere else, so it must never be null.
    if (impl == nullptr)
        impl = std::make_unique<NoInput>();

    nameConnection = deviceName.changed.connect (&SystemInputDevice::deviceNameChanged, this);
}

SystemInputDevice::~SystemInputDevice()
{
    // Needs impl, so it runs before the reset.
    close();
    nameConnection.disconnect();
    levelConnection.disconnect();
    impl.reset();
    stopTimer();
}

bool SystemInputDevice::isReady() const
{
    return deviceName.get().isNotEmpty() && impl->isOpen();
}

void SystemInputDevice::deviceNameChanged (const juce::String& name)
{
    // The old endpoint has to be let go first: refresh does nothing while one is open, and the new
    // name would never be opened.
    close();
    levelConnection.disconnect();

    if (name.isNotEmpty())
    {
        levelConnection = levelDb.changed.connect (&SystemInputDevice::levelChanged, this);
        startTimer (pollIntervalMs);
        // Fills the properties now instead of one poll interval (200 ms) later.
        timerCallback();
        return;
    }

    stopTimer();
    // No tick will follow to correct the flag, so it is cleared here.
    available.set (false);
}

void SystemInputDevice::timerCallback()
{
    // Runs before the level is read, so an endpoint opened in this tick delivers its level in the
    // same tick.
    if (deviceName.get().isEmpty() || ! impl->isOpen())
        refresh();

    available.set (impl->isPresent());

    if (deviceName.get().isEmpty())
        return;

    // A failed read leaves levelDb at its last value.
    float level = 0.0f;
    if (impl->isOpen() && hasVolumeControl.get() && available.get() && impl->getLevel (level))
        levelDb.set (level); // also goes back to the endpoint once, through levelChanged
}

void SystemInputDevice::refresh()
{
    if (impl->isOpen())
        return;

    bool hasVolume = false;
    float minDb = 0.0f, maxDb = 0.0f, stepDb = 0.0f;
    if (impl->open (hasVolume, minDb, maxDb, stepDb))
    {
        minLevelDb.set (minDb);
        maxLevelDb.set (maxDb);
        levelStepDb.set (stepDb);
        // An endpoint can be open without a volume; the flag is then false and the poll skips
        // reading the level.
        hasVolumeControl.set (hasVolume);
        return;
    }

    minLevelDb.set (0.0f);
    maxLevelDb.set (0.0f);
    levelStepDb.set (0.0f);
    hasVolumeControl.set (false);
}

void SystemInputDevice::close()
{
    impl->close();
    hasVolumeControl.set (false);
    minLevelDb.set (0.0f);
    maxLevelDb.set (0.0f);
}

void SystemInputDevice::levelChanged (float dB)
{
    if (deviceName.get().isNotEmpty() && impl->isOpen())
        impl->setLevel (dB);
}
