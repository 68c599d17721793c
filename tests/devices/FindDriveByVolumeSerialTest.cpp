#include <devices/wireless/FindDriveByVolumeSerial.h>
#include <platform/volumes/LinuxVolumeSystem.h>
#include <support/VolumeFixture.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace
{
juce::String run (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments))
    {
        ADD_FAILURE() << "cannot start " << arguments[0];
        return {};
    }
    const auto output = process.readAllProcessOutput();
    EXPECT_EQ (process.getExitCode(), 0u) << arguments.joinIntoString (" ") << ": " << output;
    return output.trim();
}

// FAT images made with the file-system tools, mounted (in the fixture's table) from nodes that stand
// for loop devices; beside them sources that hold no readable file system.
class VolumeSerials : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto dev = fixture.deviceNodes();
        fixture.addMount ("nothing", "loop1");     // no node at all
        fixture.addMount ("a", "loop2");
        fixture.addMount ("dangling", "loop3");
        fixture.addMount ("zeros", "loop4");
        fixture.addMount ("folder", "loop5");
        fixture.addMount ("fifo", "loop6");
        fixture.addMount ("b", "loop7");
        fixture.addMount ("outside", "../outside.img"); // a FAT image, but not under the node root
        fixture.addMount ("serial zero", "loop8");

        run ({ "/sbin/mkfs.vfat", "-C", "-i", "C0FFEE", dev.getChildFile ("loop2").getFullPathName(), "1440" });
        run ({ "/sbin/mkfs.vfat", "-C", "-i", "12345678", dev.getChildFile ("loop7").getFullPathName(), "1440" });
        run ({ "/sbin/mkfs.vfat", "-C", "-i", "0BADF00D", dev.getParentDirectory().getChildFile ("outside.img").getFullPathName(), "1440" });
        std::filesystem::create_symlink ("no-such-image", dev.getChildFile ("loop3").getFullPathName().toStdString());
        juce::MemoryBlock zeros (1440 * 1024, true);
        dev.getChildFile ("loop4").replaceWithData (zeros.getData(), zeros.getSize());
        dev.getChildFile ("loop5").createDirectory();
        ASSERT_EQ (::mkfifo (dev.getChildFile ("loop6").getFullPathName().toRawUTF8(), 0600), 0);
        run ({ "/sbin/mkfs.vfat", "-C", "-i", "0", dev.getChildFile ("loop8").getFullPathName(), "1440" });
    }

    testsupport::VolumeFixture fixture;
    platform::LinuxVolumeSystem volumes { fixture.mountInfo(), fixture.sysfs(), [] (const juce::StringArray&) { return false; },
                                          fixture.deviceNodes() };
};
} // namespace

TEST_F (VolumeSerials, ReadsTheSerialOfFatImages)
{
    // The independent reading of the same image.
    EXPECT_EQ (run ({ "/sbin/blkid", "-p", "-o", "value", "-s", "UUID", fixture.deviceNodes().getChildFile ("loop2").getFullPathName() }),
               "00C0-FFEE");

    EXPECT_EQ (volumes.volumeSerial (fixture.media ("a")), std::optional<std::uint32_t> (0x00C0FFEE));
    EXPECT_EQ (volumes.volumeSerial (fixture.media ("b")), std::optional<std::uint32_t> (0x12345678));

    // A FIFO is never opened (it would block), nor anything outside the node root; a FAT volume made
    // with serial number 0 carries no id.
    for (auto name : { "serial zero", "nothing", "dangling", "zeros", "folder", "fifo", "outside", "CONSOLE", "nfs" })
        EXPECT_EQ (volumes.volumeSerial (fixture.media (name)), std::nullopt) << name;
    EXPECT_EQ (volumes.volumeSerial (fixture.media ("no such mount")), std::nullopt);
}

TEST_F (VolumeSerials, FindsTheDriveOfASerialText)
{
    struct Case { const char* text; juce::String root; };
    const Case cases[] {
        { "c0ffee", fixture.media ("a").getFullPathName() },
        { "00C0-FFEE", fixture.media ("a").getFullPathName() },
        { "12345678", fixture.media ("b").getFullPathName() },
        { "0x1234 5678", fixture.media ("b").getFullPathName() }, // the x is no hex digit and is skipped
        { "9912345678", fixture.media ("b").getFullPathName() },  // a 32-bit value keeps the last digits
        { "deadbeef", "" },
        { "0badf00d", "" }, // only outside the node root
        // What an unreadable volume would have read as names none, not even a volume whose serial is 0.
        { "0", "" },
        { "00000000", "" },
        { "", "" },
        { "xyz", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (findDriveByVolumeSerial (volumes, c.text), c.root) << c.text;
}

TEST (VolumeSerialIds, OnlyFatAndExfatIdsAreSerials)
{
    struct Case { const char* type; const char* id; std::optional<std::uint32_t> serial; };
    const Case cases[] {
        { "vfat", "ABCD-1234", 0xABCD1234 },
        { "exfat", "0000-0001", 1 },
        { "vfat", "abcd-12ef", 0xABCD12EF },
        { "ext4", "ABCD-1234", std::nullopt },
        { "vfat", "ABCD1234", std::nullopt },
        { "vfat", "ABCD-12345", std::nullopt },
        { "vfat", "ABCG-1234", std::nullopt },
        { "vfat", "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (platform::LinuxVolumeSystem::serialFromFileSystemId (c.type, c.id), c.serial) << c.type << " " << c.id;
}
