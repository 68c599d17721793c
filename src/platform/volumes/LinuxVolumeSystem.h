#pragma once

#include "VolumeSystem.h"

#include <functional>

namespace platform
{
/** Volumes from the mount table (mountinfo) and sysfs; volume serial numbers from udev's record of the
    mount's source node, or from a probe of the source where udev knows nothing of it; eject through
    udisks2's command-line client, started with an argument list, never through a shell.

    The roots are parameters so tests can point them at fixture trees and record the commands. The
    device-node root stands for /dev: a source "/dev/loop0" is the node loop0 under it. */
class LinuxVolumeSystem final : public VolumeSystem
{
public:
    /** Runs one command (program and arguments); true when it exited with status 0. */
    using CommandRunner = std::function<bool (const juce::StringArray& arguments)>;

    LinuxVolumeSystem();
    LinuxVolumeSystem (juce::File mountInfoFile, juce::File sysfsRoot, CommandRunner runner,
                       juce::File deviceNodeRoot = juce::File ("/dev"));

    std::vector<MountedVolume> listVolumes() override;
    std::optional<StorageDescription> describeVolume (const juce::File& root) override;
    bool ejectVolume (const juce::File& pathOnVolume) override;
    std::optional<std::uint32_t> volumeSerial (const juce::File& root) override;

    /** The serial a file-system id stands for: "XXXX-XXXX" (hexadecimal) of a vfat or exfat file
        system; nothing for any other type or form. */
    static std::optional<std::uint32_t> serialFromFileSystemId (const juce::String& fsType, const juce::String& id);

    /** Runs a program with a time limit; the default runner. */
    static bool runCommand (const juce::StringArray& arguments);

private:
    struct MountEntry
    {
        juce::String majorMinor;
        juce::File mountPoint;
        juce::String fsType;
        juce::String source;
    };

    std::vector<MountEntry> readMountTable() const;
    std::optional<MountEntry> findMount (const juce::File& root) const;
    std::optional<MountEntry> findMountHolding (const juce::File& path) const;
    juce::File diskDirectoryOf (const MountEntry&) const;
    std::optional<juce::File> sourceNodeOf (const MountEntry&) const;

    juce::File mountInfo;
    juce::File sysfs;
    CommandRunner run;
    juce::File deviceNodes;
};
} // namespace platform
