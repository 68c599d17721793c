#pragma once

#include <platform/volumes/VolumeSystem.h>

#include <juce_core/juce_core.h>

/** Finds the mounted volumes that look like a console's, tells which belongs to a console, ejects one.
    Message thread. */
class ConsoleVolumes
{
public:
    /** The USB-to-storage bridge that some consoles show instead of their own product text. */
    static constexpr std::uint16_t bridgeVendorId = 0x05E3;
    static constexpr std::uint16_t bridgeProductId = 0x0764;

    explicit ConsoleVolumes (platform::VolumeSystem& volumeSystem);

    /** Appends the "Dravel" and "pads" items found at the root of every mounted volume, except the
        system's own root and network file systems. */
    void findConsoleVolumeMarkers (juce::Array<juce::File>& dravelMarkers, juce::Array<juce::File>& padsMarkers);

    /** matches is raised when the volume at drive has the expected product text or sits behind the
        bridge chip; false when the volume could not be described. */
    bool volumeBelongsToDevice (const juce::File& drive, const juce::String& expected, bool& matches);

    /** The product text and USB ids (0 when not on USB) of the disk behind the volume at root; false
        when it has no description. */
    bool queryVolumeUsbIds (const juce::File& root, juce::String& productText, std::uint16_t& vendorId, std::uint16_t& productId);

    /** Whether a volume is mounted at root now. */
    bool isMounted (const juce::File& root);

    /** Unmounts and ejects the volume holding path; the real result (false leaves it mounted). */
    bool ejectVolume (const juce::File& pathOnVolume);

private:
    platform::VolumeSystem& system;
};
