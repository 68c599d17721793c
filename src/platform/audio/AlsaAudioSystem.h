#pragma once

#include "AlsaMixerSystem.h"
#include "AudioSystem.h"
#include "SoundCardTree.h"

#include <filesystem>
#include <functional>

namespace platform::audio
{
/** The sound cards that ALSA's files describe: names and PCMs from /proc/asound, the card's node from
    sysfs, channel counts from the USB stream description or else from the PCM itself. The roots are
    parameters so captured copies can stand in; every file is read with a size bound, and a card whose
    files are too large or do not parse is left out whole. */
class AlsaAudioSystem final : public AudioSystem
{
public:
    /** The smallest channel count a PCM's hardware accepts; 0 when unknown. */
    using ChannelProbe = std::function<int (int card, int device, DataFlow flow)>;

    /** The computer's own cards and mixers. */
    AlsaAudioSystem();
    /** Cards under other roots, with other mixers and another probe; mixers must outlive this. */
    AlsaAudioSystem (std::filesystem::path procRoot, std::filesystem::path sysfsRoot, MixerSystem& mixers, ChannelProbe probe);

    std::vector<AudioEndpointInfo> listEndpoints (DataFlow flow) override;
    juce::String usbDeviceOf (const juce::String& node) override;
    MixerSystem& getMixers() override { return mixers; }

    /** Opens the PCM without starting it and asks its hardware for the smallest channel count. */
    static int probePcmChannels (int card, int device, DataFlow flow);

private:
    std::filesystem::path proc;
    SoundCardTree cards;
    AlsaMixerSystem ownMixers;
    MixerSystem& mixers;
    ChannelProbe probe;
};
} // namespace platform::audio
