#pragma once

#include "ScriptedUpdatableDevice.h"
#include "VolumeFixture.h"

#include <optional>
#include <string>

namespace testsupport
{
/** A streaming console as its firmware update sees it: it answers 'V' with the text of its volume's
    serial; on 'M' it shows its storage volume (media/<volumeName> appears in the fixture's mount
    table, from the node volumeNode, which the test formats with the serial); the volume leaves the
    table on its eject (call ejected from the volume system's command runner); on 'U' it keeps the two
    files found on the volume, answers and leaves the bus to install, and comes back with the same
    serial on returnFromInstall. 'R' is answered and counted.

    Faults: a number of 'V' replies left out, or made invalid (bytes 3-10 zero) before a valid one; 'M'
    left unanswered (the console switches anyway) or not acted on; a 'V' text of the test's choosing.
    Thread-safe. */
class ScriptedDravelConsole
{
public:
    struct Config
    {
        std::uint16_t productId = 85;
        juce::String serialNumber = "DRV85";
        std::string volumeText = "1A2B-3C4D";
        juce::String volumeName = "DRAVEL";
        juce::String volumeNode = "loop7";
    };

    ScriptedDravelConsole (ScriptedHidSystem& system, VolumeFixture& fixture, Config config);

    // ---- script
    void silenceVolumeReplies (int count);
    void invalidVolumeRepliesFirst (int count);
    void answerSwitch (bool answers);
    void switchesToStorage (bool switches);

    // ---- the outside world
    /** The volume system ejected the volume (the eject's command arguments). */
    void ejected (const juce::StringArray& arguments);
    /** Shows the volume now, as a console already in mass-storage mode does. */
    void showVolume();
    void returnFromInstall();
    /** Leaves the bus now (unplugged). */
    void leave();

    // ---- state
    std::string getCommands() const;
    std::optional<juce::MemoryBlock> installedDigest() const;
    std::optional<juce::MemoryBlock> installedArchive() const;
    int getEjects() const;
    juce::StringArray getEjectArguments() const;
    bool isPresent() const;
    int getDeviceId() const;
    juce::File volumeRoot() const;

private:
    void onReport (const Bytes& report);
    void answer (std::uint8_t status, const std::string& text = {});
    ScriptedUpdatableDevice::Identity identity() const;

    const Config config;
    VolumeFixture& fixture;
    mutable std::recursive_mutex lock;   // guards everything below
    std::string commands;
    int silentVolumeReplies = 0, invalidVolumeReplies = 0, ejects = 0;
    bool answersSwitch = true, switches = true, mounted = false;
    std::optional<juce::MemoryBlock> digest, archive;
    juce::StringArray ejectArguments;
    ScriptedUpdatableDevice device;   // last: its handler uses everything above
};
} // namespace testsupport
