#include "LinuxVolumeSystem.h"

#include <filesystem>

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
    std::string bytes;

    for (size_t i = 0; p[i] != 0; ++i)
    {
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
    if (! f.existsAsFile() || f.getSize() > maxSysfsAttributeBytes)
        return {};

    juce::MemoryBlock data;
    juce::FileInputStream in (f);
    if (! in.openedOk())
        return {};

    in.readIntoMemoryBlock (data, maxSysfsAttributeBytes);
    return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
}

std::optional<juce::File> canonical (const juce::File& f)
{
    std::error_code ec;
    auto p = std::filesystem::canonical (f.getFullPathName().toStdString(), ec);
    if (ec)
        return std::nullopt;
    return juce::File (juce::String (p.string()));
}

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

LinuxVolumeSystem::LinuxVolumeSystem (juce::File mountInfoFile, juce::File sysfsRoot, CommandRunner runner)
    : mountInfo (std::move (mountInfoFile)), sysfs (std::move (sysfsRoot)), run (std::move (runner))
{
}

std::vector<LinuxVolumeSystem::MountEntry> LinuxVolumeSystem::readMountTable() const
{
    std::vector<MountEntry> entries;

    // /proc files report size 0, so bound the read itself rather than trusting getSize.
    juce::FileInputStream in (mountInfo);
    if (! in.openedOk())
        return entries;

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, maxMountTableBytes + 1);
    if ((juce::int64) data.getSize() > maxMountTableBytes)
        return entries;

    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize()));

    for (const auto& line : lines)
    {
        auto fields = juce::StringArray::fromTokens (line, " ", "");
        fields.removeEmptyStrings();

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
    if (! e.majorMinor.containsOnly ("0123456789:"))
        return {};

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
    if (d.productText.isEmpty())
        return std::nullopt;

    const auto devices = canonical (sysfs.getChildFile ("devices"));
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

    const auto disk = diskDirectoryOf (*mount);
    if (disk == juce::File())
        return false;

    // Unmounting flushes the cached writes; only then is the disk powered off.
    if (! run ({ "udisksctl", "unmount", "--block-device", mount->source, "--no-user-interaction" }))
        return false;

    return run ({ "udisksctl", "power-off", "--block-device", "/dev/" + disk.getFileName(), "--no-user-interaction" });
}

bool LinuxVolumeSystem::runCommand (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments, 0))
        return false;

    if (! process.waitForProcessToFinish (60000))
    {
        process.kill();
        return false;
    }

    return process.getExitCode() == 0;
}
} // namespace platform
