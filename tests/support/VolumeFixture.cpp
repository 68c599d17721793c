/*
 * Builds, in a temporary folder, a mount table in Linux mountinfo format and a sysfs-like tree,
 * joined by device numbers. A table line with 8:17 leads to the link sys/dev/block/8:17, from
 * there to the partition's folder, and upwards to the disk, its model text and its USB ids. The
 * constructor writes the tree before the table, addMount appends further table lines, and the
 * destructor deletes the whole folder.
 */
#include "VolumeFixture.h"

#include <filesystem>

namespace testsupport
{
namespace
{
void write (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text);
}

void link (const juce::File& at, const juce::String& target)
{
    at.getParentDirectory().createDirectory();
    // The target need not exist, and a relative one is resolved by the system from the folder
    // holding the link. This overload throws on failure, for instance when the link is already
    // there.
    std::filesystem::create_symlink (target.toStdString(), at.getFullPathName().toStdString());
}

/** A SCSI disk behind a USB device: usb/<port>/<port>:1.0/host/target/h:c:t:l/block/<disk>[/<part>]. */
void addUsbDisk (const juce::File& sys, const juce::String& port, const juce::String& vid, const juce::String& pid,
                 const juce::String& model, const juce::String& disk, const juce::String& partition, const juce::String& majorMinor)
{
    const auto usb = sys.getChildFile ("devices/pci0000:00/0000:00:14.0/usb1").getChildFile (port);
    write (usb.getChildFile ("idVendor"), vid + "\n");
    write (usb.getChildFile ("idProduct"), pid + "\n");

    const auto lun = usb.getChildFile (port + ":1.0/host6/target6:0:0/6:0:0:0");
    write (lun.getChildFile ("model"), model + "\n");

    const auto diskDir = lun.getChildFile ("block").getChildFile (disk);
    diskDir.createDirectory();
    // Seen from block/sdb, two levels up is the folder 6:0:0:0, where the model file lies.
    link (diskDir.getChildFile ("device"), "../..");

    auto node = diskDir;
    if (partition.isNotEmpty())
    {
        node = diskDir.getChildFile (partition);
        write (node.getChildFile ("partition"), "1\n");
    }

    // The number names the partition when there is one, so 8:17 leads to sdb/sdb1 and a reader
    // must climb one level to find "device".
    link (sys.getChildFile ("dev/block").getChildFile (majorMinor), node.getFullPathName());
}
} // namespace

VolumeFixture::VolumeFixture()
{
    // createTempFile only picks an unused name, so the folder has to be made separately.
    dir = juce::File::createTempFile ("volumes");
    dir.createDirectory();
    const auto sys = sysfs();

    addUsbDisk (sys, "1-1", "7a11", "0055", "SERIAL123       ", "sdb", "sdb1", "8:17");
    addUsbDisk (sys, "1-2", "05e3", "0764", "Generic", "sdc", "sdc1", "8:33");

    // No folder on this path holds idVendor or idProduct, which is what sets this disk apart from
    // the USB ones.
    const auto sata = sys.getChildFile ("devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0");
    write (sata.getChildFile ("model"), "Disk\n");
    sata.getChildFile ("block/sdd").createDirectory();
    link (sata.getChildFile ("block/sdd/device"), "../..");
    link (sys.getChildFile ("dev/block/8:48"), sata.getChildFile ("block/sdd").getFullPathName());

    for (auto name : { "CONSOLE", "bridge stick", "nfs", "sata", "nodesc" })
        media (name).createDirectory();

    media ("CONSOLE").getChildFile ("Dravel").createDirectory();
    media ("CONSOLE").getChildFile ("pads").createDirectory();
    media ("bridge stick").getChildFile ("pads").createDirectory();
    media ("nfs").getChildFile ("pads").createDirectory();

    // Blanks separate the fields of a mountinfo line, so one inside a path is written as octal
    // 040: "bridge stick" becomes "bridge\040stick".
    const auto m = [this] (const juce::String& name) { return media (name).getFullPathName().replace (" ", "\\040"); };
    juce::StringArray lines {
        "22 1 0:21 / /proc rw,relatime - proc proc rw",
        "25 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw",
        "30 25 8:17 / " + m ("CONSOLE") + " rw,relatime shared:1 - vfat /dev/sdb1 rw",
        "31 25 8:33 / " + m ("bridge stick") + " rw,relatime - vfat /dev/sdc1 rw",
        "32 25 0:50 / " + m ("nfs") + " rw,relatime - nfs4 server:/export rw",
        "33 25 8:48 / " + m ("sata") + " rw,relatime - ext4 /dev/sdd rw",
        "34 25 7:0 / " + m ("nodesc") + " rw,relatime - ext4 /dev/loop0 rw",
        "garbage line",
    };
    write (mountInfo(), lines.joinIntoString ("\n") + "\n");
}

void VolumeFixture::addMount (const juce::String& name, const juce::String& node, const juce::String& fsType)
{
    media (name).createDirectory();
    deviceNodes().createDirectory();
    // Counting up before use gives the first added mount id 101 and device 7:1, which keeps clear
    // of the 7:0 that nodesc has.
    ++addedMounts;
    const auto point = media (name).getFullPathName().replace (" ", "\\040");
    mountInfo().appendText (juce::String (100 + addedMounts) + " 25 7:" + juce::String (addedMounts) + " / " + point
                            + " rw,relatime - " + fsType + " /dev/" + node + " rw\n");
}

VolumeFixture::~VolumeFixture()
{
    dir.deleteRecursively();
}
} // namespace testsupport
