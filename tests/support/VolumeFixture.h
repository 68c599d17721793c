#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** A temporary mount table and sysfs tree with the volumes the console volume tests need:
    - "/" (the system's root, from /dev/sda2),
    - media/CONSOLE from /dev/sdb1, a USB disk whose model text is "SERIAL123" padded with blanks,
      holding the "Dravel" and "pads" markers,
    - "media/bridge stick" from /dev/sdc1, behind the 05e3:0764 bridge, model "Generic", holding "pads",
    - media/nfs, a network mount holding "pads",
    - media/sata from /dev/sdd, a whole non-USB disk with model "Disk",
    - media/nodesc from /dev/loop0, which sysfs does not describe,
    and /proc, which is no volume. Tests may add volumes whose sources are nodes under deviceNodes(),
    the folder that stands for /dev (none of the volumes above has a node there). */
class VolumeFixture
{
public:
    VolumeFixture();
    ~VolumeFixture();

    juce::File mountInfo() const { return dir.getChildFile ("mountinfo"); }
    juce::File sysfs() const { return dir.getChildFile ("sys"); }
    juce::File media (const juce::String& name) const { return dir.getChildFile ("media").getChildFile (name); }
    juce::File deviceNodes() const { return dir.getChildFile ("dev"); }

    /** Mounts media/<name> from the source "/dev/" + node (whatever the test puts there) in the table. */
    void addMount (const juce::String& name, const juce::String& node, const juce::String& fsType = "vfat");

private:
    juce::File dir;
    int addedMounts = 0;
};
} // namespace testsupport
