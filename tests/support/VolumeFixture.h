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
    and /proc, which is no volume. */
class VolumeFixture
{
public:
    VolumeFixture();
    ~VolumeFixture();

    juce::File mountInfo() const { return dir.getChildFile ("mountinfo"); }
    juce::File sysfs() const { return dir.getChildFile ("sys"); }
    juce::File media (const juce::String& name) const { return dir.getChildFile ("media").getChildFile (name); }

private:
    juce::File dir;
};
} // namespace testsupport
