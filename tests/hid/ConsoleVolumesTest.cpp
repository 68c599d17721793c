/*
 * Checks how mounted volumes are listed, matched to a device and ejected on Linux, using a mount
 * table and a sysfs tree supplied by the fixture. ConsoleVolumes asks the volume system for
 * descriptions, and the volume system hands its commands to a callback, which here records them
 * instead of running them. The last tests use LinuxVolumeSystem directly for an unreadable mount
 * table and for the real command runner.
 */
#include <hid/ConsoleVolumes.h>
#include <platform/volumes/LinuxVolumeSystem.h>
#include <support/VolumeFixture.h>

#include <gtest/gtest.h>

namespace
{
class ConsoleVolumesTest : public testing::Test
{
protected:
    // The order of the members matters: the system is built from the fixture's paths, and the
    // volumes object is built from the system, so each must be declared after what it needs.
    testsupport::VolumeFixture fixture;
    std::vector<juce::StringArray> commands;
    bool commandsSucceed = true;
    // The callback reads commandsSucceed when a command is issued, so a test can switch from
    // success to failure without building a new system.
    platform::LinuxVolumeSystem system { fixture.mountInfo(), fixture.sysfs(), [this] (const juce::StringArray& args) {
                                            commands.push_back (args);
                                            return commandsSucceed;
                                        } };
    ConsoleVolumes volumes { system };
};
} // namespace

TEST_F (ConsoleVolumesTest, MountTableListsBlockAndNetworkVolumesOnly)
{
    juce::StringArray roots;
    // The root directory has an empty file name, so its label is just the suffix, " system".
    for (const auto& v : system.listVolumes())
        roots.add (v.root.getFileName() + (v.remote ? " remote" : "") + (v.systemRoot ? " system" : ""));

    EXPECT_EQ (roots, (juce::StringArray { " system", "CONSOLE", "bridge stick", "nfs remote", "sata", "nodesc" }));
}

TEST_F (ConsoleVolumesTest, MarkersAreFoundOnRemovableVolumesOnly)
{
    juce::Array<juce::File> dravel, pads;
    volumes.findConsoleVolumeMarkers (dravel, pads);

    EXPECT_EQ (dravel, juce::Array<juce::File> ({ fixture.media ("CONSOLE").getChildFile ("Dravel") }));
    EXPECT_EQ (pads, juce::Array<juce::File> ({ fixture.media ("CONSOLE").getChildFile ("pads"),
                                                fixture.media ("bridge stick").getChildFile ("pads") }));
}

TEST_F (ConsoleVolumesTest, VolumeOwnershipCases)
{
    // ok is the expected return value, whether the question could be answered, and matches is the
    // answer given through the reference. An unmounted volume is a valid "no"; a volume without a
    // description is a failure.
    struct Case
    {
        const char* label;
        const char* volume;
        const char* expected;
        bool ok;
        bool matches;
    };

    const Case cases[] = {
        { "model equals the serial (padding removed)", "CONSOLE", "SERIAL123", true, true },
        { "comparison is exact", "CONSOLE", "serial123", true, false },
        { "another serial", "CONSOLE", "OTHER", true, false },
        { "bridge chip matches whatever the text", "bridge stick", "anything", true, true },
        { "not a mounted volume", "absent", "SERIAL123", true, false },
        { "volume without a description", "nodesc", "SERIAL123", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Starts as true so that each expected false has to be written by the call, including the
        // case where the call itself fails.
        bool matches = true;
        EXPECT_EQ (volumes.volumeBelongsToDevice (fixture.media (c.volume), c.expected, matches), c.ok);
        EXPECT_EQ (matches, c.matches);
    }
}

TEST_F (ConsoleVolumesTest, UsbIdsAreZeroOffUsb)
{
    juce::String text;
    std::uint16_t vid = 1, pid = 1;

    ASSERT_TRUE (volumes.queryVolumeUsbIds (fixture.media ("CONSOLE"), text, vid, pid));
    EXPECT_EQ (text, "SERIAL123");
    EXPECT_EQ (vid, 0x7a11);
    EXPECT_EQ (pid, 0x0055);

    // vid and pid still hold the USB stick's numbers here, so the zeros below can only come from
    // this call.
    ASSERT_TRUE (volumes.queryVolumeUsbIds (fixture.media ("sata"), text, vid, pid));
    EXPECT_EQ (text, "Disk");
    EXPECT_EQ (vid, 0);
    EXPECT_EQ (pid, 0);

    EXPECT_FALSE (volumes.queryVolumeUsbIds (fixture.media ("nfs"), text, vid, pid));
}

TEST_F (ConsoleVolumesTest, EjectUnmountsThenPowersOffAndReportsTheRealResult)
{
    // The argument is a folder inside the volume, so the volume has to be found from a path below
    // its root. Unmounting names the partition, sdb1, while powering off names the whole disk,
    // sdb, and is only possible after the unmount.
    EXPECT_TRUE (volumes.ejectVolume (fixture.media ("CONSOLE").getChildFile ("pads")));
    ASSERT_EQ (commands.size(), 2u);
    EXPECT_EQ (commands[0], (juce::StringArray { "udisksctl", "unmount", "--block-device", "/dev/sdb1", "--no-user-interaction" }));
    EXPECT_EQ (commands[1], (juce::StringArray { "udisksctl", "power-off", "--block-device", "/dev/sdb", "--no-user-interaction" }));

    commands.clear();
    commandsSucceed = false;
    EXPECT_FALSE (volumes.ejectVolume (fixture.media ("bridge stick")));
    EXPECT_EQ (commands.size(), 1u); // no power-off after a failed unmount

    commands.clear();
    // Success is restored so that the two refusals below cannot come from a failing command: an
    // unknown path and a network volume are turned down before any command is issued.
    commandsSucceed = true;
    EXPECT_FALSE (volumes.ejectVolume (juce::File ("/no/such/volume")));
    EXPECT_FALSE (volumes.ejectVolume (fixture.media ("nfs").getChildFile ("pads")));
    EXPECT_TRUE (commands.empty());
}

TEST (LinuxVolumeSystem, UnreadableMountTableListsNothing)
{
    platform::LinuxVolumeSystem system (juce::File ("/no/such/mountinfo"), juce::File ("/no/sys"), [] (const juce::StringArray&) { return true; });
    EXPECT_TRUE (system.listVolumes().empty());
    EXPECT_FALSE (system.describeVolume (juce::File ("/")).has_value());
}

// With -c, sh takes the argument after the script as $0, so the comparison succeeds only if "a;b"
// arrives in one piece; a second shell in between would split it at the semicolon.
TEST (LinuxVolumeSystem, RunsCommandsWithoutAShell)
{
    // A metacharacter in an argument stays an argument.
    EXPECT_TRUE (platform::LinuxVolumeSystem::runCommand ({ "/bin/sh", "-c", "test \"$0\" = 'a;b'", "a;b" }));
    // A program that runs and exits with a non-zero status and a program that cannot be started
    // both count as failure.
    EXPECT_FALSE (platform::LinuxVolumeSystem::runCommand ({ "/bin/false" }));
    EXPECT_FALSE (platform::LinuxVolumeSystem::runCommand ({ "/no/such/program" }));
}
