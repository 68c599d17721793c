/*
 * Plays a capture endpoint from a script that the test and the endpoint share, so a change to the
 * script takes effect at the next call. Opening goes through the base class first, then through
 * the scripted search, activation and range query, each of which can fail. Level reads and writes
 * work only while the volume is held, which open sets up and close ends.
 */
#include "FakeCaptureEndpoint.h"

#include <platform/audio/AudioEndpoints.h>

namespace testsupport
{
CommsInputDevice::ImplFactory FakeCaptureEndpoint::factory (std::shared_ptr<Script> script)
{
    return [script] (HidDevices& registry, const LocalProperty<int>& targetId, const LocalProperty<std::uint8_t>& ch) {
        return std::make_unique<FakeCaptureEndpoint> (registry, targetId, ch, script);
    };
}

FakeCaptureEndpoint::FakeCaptureEndpoint (HidDevices& registry, const LocalProperty<int>& targetId,
                                          const LocalProperty<std::uint8_t>& ch, std::shared_ptr<Script> s)
    : ImplBase (registry, targetId, ch), script (std::move (s))
{
}

bool FakeCaptureEndpoint::isReady() const
{
    return hasDeviceInfo() && endpointHeld && volumeHeld;
}

bool FakeCaptureEndpoint::open (bool& hardwareVolume, float& minDb, float& maxDb, float& stepDb)
{
    // Everything is let go before the first step that can fail, so a failed reopen can't leave an
    // earlier hold in place.
    hardwareVolume = false;
    endpointHeld = volumeHeld = false;
    script->held = false;

    if (! ImplBase::open (hardwareVolume, minDb, maxDb, stepDb))
        return false;

    // Counts only the attempts that got past the base class.
    ++script->searches;
    if (! script->endpointPresent)
        return false;
    endpointHeld = true;

    if (script->activationFails)
        return false;
    volumeHeld = true;
    script->held = true;

    hardwareVolume = platform::audio::hardwareVolumeServesChannel (script->hardwareVolume, script->channels, channel.get());
    // Returns false with the endpoint and volume still held, so isReady can be true and levels can
    // still be read and written without hardware volume.
    if (! hardwareVolume)
        return false;

    // A failed range query, unlike missing hardware volume, drops both holds, so the next open
    // starts over.
    if (script->rangeFailures > 0)
    {
        --script->rangeFailures;
        endpointHeld = volumeHeld = script->held = false;
        return false;
    }

    minDb = script->minDb;
    maxDb = script->maxDb;
    stepDb = script->stepDb;
    return true;
}

void FakeCaptureEndpoint::close()
{
    ImplBase::close();
    endpointHeld = volumeHeld = script->held = false;
}

bool FakeCaptureEndpoint::setLevel (float dB)
{
    // Channel 0 is the master and becomes -1, which sets every level; channel 2 becomes index 1.
    const int index = channel.get() == 0 ? -1 : channel.get() - 1;
    if (script->writesFail || ! volumeHeld || script->levels.empty() || index >= static_cast<int> (script->levels.size()))
        return false;

    if (index < 0)
        std::fill (script->levels.begin(), script->levels.end(), dB);
    else
        script->levels[static_cast<size_t> (index)] = dB;

    script->writes.emplace_back (index, dB);
    return true;
}

bool FakeCaptureEndpoint::getLevel (float& dB)
{
    // The master has no level of its own, so channel 0 reads the same entry as channel 1.
    const auto index = static_cast<size_t> (channel.get() == 0 ? 0 : channel.get() - 1);
    if (script->readsFail || ! volumeHeld || index >= script->levels.size())
        return false;

    dB = script->levels[index];
    return true;
}
} // namespace testsupport
