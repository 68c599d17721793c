#pragma once

#include "VolumeSystem.h"

#include <functional>

namespace platform
{
/** Volumes from the mount table (mountinfo) and sysfs; eject through udisks2's command-line client,
    started with an argument list, never through a shell.

    The roots are parameters so tests can point them at fixture trees and record the commands. */
class LinuxVolumeSystem final : public VolumeSystem
{
public:
    /** Runs one command (program and arguments); true when it exited with status 0. */
    using CommandRunner = std::function<bool (const juce::StringArray& arguments)>;

    LinuxVolumeSystem();
    LinuxVolumeSystem (juce::File mountInfoFile, juce::File sysfsRoot, CommandRunner runner);

    std::vector<MountedVolume> listVolumes() override;
    std::optional<StorageDescription> describeVolume (const juce::File& root) override;
    bool ejectVolume (const juce::File& pathOnVolume) override;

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

    juce::File mountInfo;
    juce::File sysfs;
    CommandRunner run;
};
} // namespace platform
