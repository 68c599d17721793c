#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform
{
/** One mounted file system that may be a removable volume. */
struct MountedVolume
{
    juce::File root;        // the mount point
    juce::String device;    // the block device node, or the network source
    bool remote = false;    // a network file system
    bool systemRoot = false; // the file system the system runs from ("/")
};

/** What the storage stack says about the disk behind a volume. */
struct StorageDescription
{
    juce::String productText;      // the disk's product (model) text, trailing blanks removed
    bool isUsb = false;            // the disk sits behind a USB device
    std::uint16_t vendorId = 0;    // of that USB device, when isUsb
    std::uint16_t productId = 0;
};

/** The operating system's view of mounted volumes: list them, describe their disks, read their serial
    numbers, eject them. */
class VolumeSystem
{
public:
    virtual ~VolumeSystem() = default;

    /** Mounted block-device and network file systems, in mount order. */
    virtual std::vector<MountedVolume> listVolumes() = 0;

    /** The disk behind the volume mounted at root; nothing when it cannot be described. */
    virtual std::optional<StorageDescription> describeVolume (const juce::File& root) = 0;

    /** Unmounts the volume holding pathOnVolume and powers its disk off; true only when both worked. */
    virtual bool ejectVolume (const juce::File& pathOnVolume) = 0;

    /** The 32-bit volume serial number of the FAT or exFAT file system mounted at root; nothing for
        other file systems and when the volume cannot be read. Reads only; never mounts or writes. */
    virtual std::optional<std::uint32_t> volumeSerial (const juce::File& root) = 0;
};
} // namespace platform
