/*
 * Answers questions about mounted volumes from the kernel's mount table, sysfs, udev and
 * file-system probes. Each query reads the mount table anew, so a result reflects the mounts at
 * the time of the call. Describing and ejecting take the entry's device number through sysfs to
 * the directory of the whole disk, while the serial number takes the entry's source path to a
 * device node and then to udev's record or a probe. Ejecting runs its commands through the runner
 * given at construction. Failure shows as an empty result or false.
 */
#include "LinuxVolumeSystem.h"

#include <blkid.h>
#include <libudev.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace platform
{
namespace
{
// A mount table far larger than any real one; a bigger file is not read at all.
constexpr juce::int64 maxMountTableBytes = 8 * 1024 * 1024;
constexpr juce::int64 maxSysfsAttributeBytes = 4096;

const juce::StringArray networkFileSystems { "nfs",   "nfs4", "cifs",      "smb3",        "smbfs",      "ncpfs", "afs",
                                             "ceph",  "9p",   "glusterfs", "fuse.sshfs",  "fuse.davfs", "davfs", "fuse.glusterfs" };

/** mountinfo escapes blanks, tabs, newlines and backslashes as three octal digits. */
juce::String unescapeMountField (const juce::String& field)
{
    juce::String out;
    const auto* p = field.toRawUTF8();
    // Bytes are collected first and decoded as UTF-8 at the end, because one character may be
    // spread over several escapes.
    std::string bytes;

    for (size_t i = 0; p[i] != 0; ++i)
    {
        // "My\040Disk" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. The tests run left to right and
        // stop at the terminating zero, so a backslash near the end does not read past the text.
        // Skipping 3 here plus the loop's own step passes the four characters of the escape.
        if (p[i] == '\\' && p[i + 1] >= '0' && p[i + 1] <= '7' && p[i + 2] >= '0' && p[i + 2] <= '7' && p[i + 3] >= '0'
            && p[i + 3] <= '7')
        {
            bytes.push_back ((char) (((p[i + 1] - '0') << 6) | ((p[i + 2] - '0') << 3) | (p[i + 3] - '0')));
            i += 3;
        }
        else
        {
            bytes.push_back (p[i]);
        }
    }

    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

juce::String readAttribute (const juce::File& f)
{
    // sysfs attributes commonly report a size of 4096 whatever they hold, so a size equal to the
    // limit has to pass.
    if (! f.existsAsFile() || f.getSize() > maxSysfsAttributeBytes)
        return {};

    juce::MemoryBlock data;
    juce::FileInputStream in (f);
    if (! in.openedOk())
        return {};

    in.readIntoMemoryBlock (data, maxSysfsAttributeBytes);
    return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
}

// Resolves links and ".." to the real path; a path that does not exist gives nothing, which
// callers use as their existence test.
std::optional<juce::File> canonical (const juce::File& f)
{
    std::error_code ec;
    auto p = std::filesystem::canonical (f.getFullPathName().toStdString(), ec);
    if (ec)
        return std::nullopt;
    return juce::File (juce::String (p.string()));
}

/** What udev recorded of a block device when the file-system probe ran: type and id, or nothing. */
std::optional<std::pair<juce::String, juce::String>> udevFileSystemId (dev_t blockDevice)
{
    const std::unique_ptr<udev, decltype (&udev_unref)> context (udev_new(), &udev_unref);
    if (context == nullptr)
        return std::nullopt;

    // Declared after the context, so it is released before it.
    const std::unique_ptr<udev_device, decltype (&udev_device_unref)> device (
        udev_device_new_from_devnum (context.get(), 'b', blockDevice), &udev_device_unref);
    if (device == nullptr)
        return std::nullopt;

    const char* id = udev_device_get_property_value (device.get(), "ID_FS_UUID");
    const char* type = udev_device_get_property_value (device.get(), "ID_FS_TYPE");
    if (id == nullptr || type == nullptr)
        return std::nullopt;
    return std::make_pair (juce::String::fromUTF8 (type), juce::String::fromUTF8 (id));
}

/** The file-system probe's type and id of a readable node; only superblocks are read. */
std::optional<std::pair<juce::String, juce::String>> probeFileSystemId (const juce::File& node)
{
    const std::unique_ptr<blkid_struct_probe, decltype (&blkid_free_probe)> probe (
        blkid_new_probe_from_filename (node.getFullPathName().toRawUTF8()), &blkid_free_probe);
    if (probe == nullptr)
        return std::nullopt;

    blkid_probe_enable_superblocks (probe.get(), 1);
    blkid_probe_set_superblocks_flags (probe.get(), BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
    if (blkid_do_safeprobe (probe.get()) != 0)
        return std::nullopt; // nothing found, ambiguous, or an error

    const char* type = nullptr;
    const char* id = nullptr;
    if (blkid_probe_lookup_value (probe.get(), "TYPE", &type, nullptr) != 0
        || blkid_probe_lookup_value (probe.get(), "UUID", &id, nullptr) != 0)
        return std::nullopt;
    // The two texts belong to the probe, so they are copied into strings before it is freed on
    // return.
    return std::make_pair (juce::String::fromUTF8 (type), juce::String::fromUTF8 (id));
}

// The trim removes the newline that sysfs puts after a value, and the limit of four digits keeps
// the number within 16 bits: "1a2b" gives 6699. When the text does not fit, out is left as it was.
bool parseHex16 (const juce::String& text, std::uint16_t& out)
{
    const auto t = text.trim();
    if (t.isEmpty() || t.length() > 4 || ! t.containsOnly ("0123456789abcdefABCDEF"))
        return false;
    out = (std::uint16_t) t.getHexValue32();
    return true;
}
} // namespace

LinuxVolumeSystem::LinuxVolumeSystem()
    : LinuxVolumeSystem (juce::File ("/proc/self/mountinfo"), juce::File ("/sys"), &LinuxVolumeSystem::runCommand)
{
}

LinuxVolumeSystem::LinuxVolumeSystem (juce::File mountInfoFile, juce::File sysfsRoot, CommandRunner runner,
                                      juce::File deviceNodeRoot)
    : mountInfo (std::move (mountInfoFile)), sysfs (std::move (sysfsRoot)), run (std::move (runner)),
      deviceNodes (std::move (deviceNodeRoot))
{
}

// Lines that do not have the expected form are skipped. The order of the table is kept, because
// findMount() and findMountHolding() let a later entry win over an earlier one.
std::vector<LinuxVolumeSystem::MountEntry> LinuxVolumeSystem::readMountTable() const
{
    std::vector<MountEntry> entries;

    // /proc files report size 0, so bound the read itself rather than trusting getSize.
    juce::FileInputStream in (mountInfo);
    if (! in.openedOk())
        return entries;

    juce::MemoryBlock data;
    // Asking for one byte more than the limit tells a table that just fits from one that is too
    // large, which would otherwise be cut off and used without its last mounts.
    in.readIntoMemoryBlock (data, maxMountTableBytes + 1);
    if ((juce::int64) data.getSize() > maxMountTableBytes)
        return entries;

    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize()));

    for (const auto& line : lines)
    {
        auto fields = juce::StringArray::fromTokens (line, " ", "");
        fields.removeEmptyStrings();

        // The number of optional fields before the dash varies, so the type and source are found
        // relative to it. In "36 25 8:17 / /media/stick rw shared:5 - vfat /dev/sdb1 rw" the dash
        // is field 7, the type field 8 and the source field 9. Without optional fields the dash is
        // field 6 and the line has 10 fields, the least accepted.
        const int dash = fields.indexOf ("-");
        if (fields.size() < 10 || dash < 6 || dash + 2 >= fields.size())
            continue;

        MountEntry e;
        e.majorMinor = fields[2];
        e.mountPoint = juce::File (unescapeMountField (fields[4]));
        e.fsType = fields[dash + 1];
        e.source = unescapeMountField (fields[dash + 2]);

        if (! juce::File::isAbsolutePath (unescapeMountField (fields[4])))
            continue;

        entries.push_back (e);
    }

    return entries;
}

std::vector<MountedVolume> LinuxVolumeSystem::listVolumes()
{
    std::vector<MountedVolume> volumes;

    for (const auto& e : readMountTable())
    {
        // The list is matched by whole names; the prefix test also takes in NFS variants that it
        // does not name.
        const bool remote = networkFileSystems.contains (e.fsType) || e.fsType.startsWith ("nfs");
        if (! remote && ! e.source.startsWith ("/dev/"))
            continue; // pseudo file systems are not volumes

        MountedVolume v;
        v.root = e.mountPoint;
        v.device = e.source;
        v.remote = remote;
        v.systemRoot = e.mountPoint.getFullPathName() == "/";
        volumes.push_back (v);
    }

    return volumes;
}

// Root must be the mount point as the table has it: no links are resolved here, and a path below a
// mount point finds nothing. findMountHolding() is the one that accepts such paths.
std::optional<LinuxVolumeSystem::MountEntry> LinuxVolumeSystem::findMount (const juce::File& root) const
{
    std::optional<MountEntry> found;

    // The last entry for a mount point is the one in force (a later mount hides an earlier one).
    for (const auto& e : readMountTable())
        if (e.mountPoint == root)
            found = e;

    return found;
}

std::optional<LinuxVolumeSystem::MountEntry> LinuxVolumeSystem::findMountHolding (const juce::File& path) const
{
    const auto real = canonical (path);
    if (! real)
        return std::nullopt;

    std::optional<MountEntry> best;
    int bestLength = -1;

    for (const auto& e : readMountTable())
    {
        const bool holds = *real == e.mountPoint || real->isAChildOf (e.mountPoint);
        const int length = e.mountPoint.getFullPathName().length();

        // The longest mount point holding the path wins: for /media/stick/a.wav, "/media/stick"
        // (12) beats "/" (1). Equal lengths mean the same mount point, where the later entry hides
        // the earlier one, hence >= and not >.
        if (holds && length >= bestLength)
        {
            best = e;
            bestLength = length;
        }
    }

    return best;
}

juce::File LinuxVolumeSystem::diskDirectoryOf (const MountEntry& e) const
{
    // The number becomes part of a path, so anything but digits and colons, such as "..", is
    // refused.
    if (! e.majorMinor.containsOnly ("0123456789:"))
        return {};

    // The entry is a link into the device tree: 8:17 typically leads to a directory ending in
    // sdb/sdb1. That one has a "partition" file, so sdb is returned; 8:16 leads to sdb itself.
    const auto node = canonical (sysfs.getChildFile ("dev/block").getChildFile (e.majorMinor));
    if (! node)
        return {};

    // A partition's disk is the directory above it.
    return node->getChildFile ("partition").existsAsFile() ? node->getParentDirectory() : *node;
}

std::optional<StorageDescription> LinuxVolumeSystem::describeVolume (const juce::File& root)
{
    const auto mount = findMount (root);
    if (! mount || ! mount->source.startsWith ("/dev/"))
        return std::nullopt;

    const auto disk = diskDirectoryOf (*mount);
    if (disk == juce::File())
        return std::nullopt;

    StorageDescription d;
    // SCSI and USB storage pad their product text with blanks; the comparison with a serial is
    // exact, so only the padding at the end is removed.
    d.productText = readAttribute (disk.getChildFile ("device/model")).trimEnd();
    // The product text is required: without it there is no description at all, even for a disk
    // behind USB.
    if (d.productText.isEmpty())
        return std::nullopt;

    const auto devices = canonical (sysfs.getChildFile ("devices"));
    // The USB ids lie in the directory of the USB device, several levels above the disk, so the
    // walk goes up until it finds both and stops below the sysfs devices directory. The nearest
    // match wins. When none is found, the description is still returned, with isUsb false.
    for (auto dir = disk; devices && dir.isAChildOf (*devices); dir = dir.getParentDirectory())
    {
        std::uint16_t vid = 0, pid = 0;
        if (parseHex16 (readAttribute (dir.getChildFile ("idVendor")), vid) && parseHex16 (readAttribute (dir.getChildFile ("idProduct")), pid))
        {
            d.isUsb = true;
            d.vendorId = vid;
            d.productId = pid;
            break;
        }
    }

    return d;
}

bool LinuxVolumeSystem::ejectVolume (const juce::File& pathOnVolume)
{
    const auto mount = findMountHolding (pathOnVolume);
    if (! mount || ! mount->source.startsWith ("/dev/") || mount->mountPoint.getFullPathName() == "/")
        return false;

    // Worked out before anything is unmounted, so a disk that cannot be found leaves the volume
    // mounted.
    const auto disk = diskDirectoryOf (*mount);
    if (disk == juce::File())
        return false;

    // Unmounting flushes the cached writes; only then is the disk powered off.
    if (! run ({ "udisksctl", "unmount", "--block-device", mount->source, "--no-user-interaction" }))
        return false;

    // The unmount names the partition, such as /dev/sdb1, and this command the whole disk,
    // /dev/sdb. If it fails the result is false, although the volume is already unmounted.
    return run ({ "udisksctl", "power-off", "--block-device", "/dev/" + disk.getFileName(), "--no-user-interaction" });
}

std::optional<juce::File> LinuxVolumeSystem::sourceNodeOf (const MountEntry& e) const
{
    if (! e.source.startsWith ("/dev/"))
        return std::nullopt;

    // The mount table is outside input: the node must stay inside the device-node root.
    const auto root = canonical (deviceNodes);
    // substring (5) cuts off "/dev/". Names such as /dev/mapper/data are often links to ../dm-0,
    // so both sides are resolved before they are compared; a path that leads out of the root then
    // fails the test.
    const auto node = canonical (deviceNodes.getChildFile (e.source.substring (5)));
    if (! root || ! node || ! node->isAChildOf (*root))
        return std::nullopt;
    return node;
}

std::optional<std::uint32_t> LinuxVolumeSystem::serialFromFileSystemId (const juce::String& fsType, const juce::String& id)
{
    if (fsType != "vfat" && fsType != "exfat")
        return std::nullopt;
    if (id.length() != 9 || id[4] != '-')
        return std::nullopt;

    const auto digits = id.substring (0, 4) + id.substring (5);
    if (! digits.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;
    // "1A2B-3C4D" becomes 0x1A2B3C4D, or 439041101. The checks above leave exactly eight
    // hexadecimal digits, which fill 32 bits. The parser returns a signed number, and the cast
    // keeps its bits, so "FFFF-FFFF" gives 4294967295.
    return static_cast<std::uint32_t> (digits.getHexValue32());
}

std::optional<std::uint32_t> LinuxVolumeSystem::volumeSerial (const juce::File& root)
{
    const auto mount = findMount (root);
    if (! mount)
        return std::nullopt;

    const auto node = sourceNodeOf (*mount);
    if (! node)
        return std::nullopt;

    struct stat info {};
    if (::stat (node->getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    // Opening anything but a disk or an image could block (a FIFO) or have effects (a character device).
    const bool block = S_ISBLK (info.st_mode);
    if (! block && ! S_ISREG (info.st_mode))
        return std::nullopt;

    // udev is asked first because an ordinary user often may not read the node itself. Its record
    // is final: if it names another file system, the result is empty and no probe follows. st_rdev
    // is the device the node stands for, whereas st_dev would be the file system that holds the
    // node.
    if (block)
        if (const auto known = udevFileSystemId (info.st_rdev))
            return serialFromFileSystemId (known->first, known->second);

    if (const auto probed = probeFileSystemId (*node))
        return serialFromFileSystemId (probed->first, probed->second);
    return std::nullopt;
}

bool LinuxVolumeSystem::runCommand (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    // With no stream flags the output is not captured, so no unread pipe can fill up and stall the
    // program.
    if (! process.start (arguments, 0))
        return false;

    // Blocks the calling thread for up to 60 seconds. ejectVolume() runs two commands, so with
    // this runner it can take twice that.
    if (! process.waitForProcessToFinish (60000))
    {
        process.kill();
        return false;
    }

    return process.getExitCode() == 0;
}
} // namespace platform
