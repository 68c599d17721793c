#pragma once

#include "FakeMixerSystem.h"

#include <platform/audio/AlsaAudioSystem.h>

#include <filesystem>
#include <memory>

namespace testsupport
{
/** A captured sound-card tree (sysfs and /proc/asound) read by the real ALSA file parser, with fake
    mixers and a table of PCM channel counts in place of opening PCMs. The cards: 0 another maker's
    mono webcam microphone (USB 1-3), 1 and 2 two of the maker's microphones (USB 1-1 and 1-10), 3 a PCI
    codec (analog in and out, HDMI out), 4 a two-channel USB interface (1-5), 5 a card whose PCM
    description is cut short, 6 one whose stream description is oversized, 7 and 8 loopback cards named
    after this program. Each card's mixer has one capture element "Mic" (one channel on card 0, two
    elsewhere) and one playback element "Master". */
class SoundFixture
{
public:
    /** copy: work on a private copy of the trees, which removeCard may change. */
    explicit SoundFixture (bool copy = false);
    ~SoundFixture();

    /** A canonical path inside the sysfs tree. */
    juce::String node (const std::filesystem::path& relative) const;
    /** The USB devices' folder in the sysfs tree. */
    static std::filesystem::path usb() { return "devices/pci0000:00/0000:00:14.0/usb1"; }

    /** The card leaves both trees (only on a copy). */
    void removeCard (int card);

    FakeMixerSystem mixers;
    std::unique_ptr<platform::audio::AlsaAudioSystem> system;

private:
    std::filesystem::path sysfs, asound, copyRoot;
};
} // namespace testsupport
