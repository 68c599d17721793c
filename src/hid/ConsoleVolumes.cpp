/*
 * Answers questions about mounted volumes by asking the volume system anew on each call, so no
 * result is kept that could go stale. Marker search and ownership check both walk the volume list;
 * the ownership check then describes the matching volume's disk and compares product text or USB
 * ids.
 */
#include "ConsoleVolumes.h"

#include <sync/StringConstants.h>

ConsoleVolumes::ConsoleVolumes (platform::VolumeSystem& volumeSystem) : system (volumeSystem) {}

void ConsoleVolumes::findConsoleVolumeMarkers (juce::Array<juce::File>& dravelMarkers, juce::Array<juce::File>& padsMarkers)
{
    for (const auto& volume : system.listVolumes())
    {
        // An empty root must be skipped, since a child path built from it would not point into a
        // volume.
        if (volume.systemRoot || volume.remote || volume.root.getFullPathName().isEmpty())
            continue;

        const auto dravel = volume.root.getChildFile (Consts::consoleDriveMarkerDravel);
        if (dravel.exists())
            dravelMarkers.add (dravel);

        const auto pads = volume.root.getChildFile (Consts::consoleDriveMarkerPads);
        if (pads.exists())
            padsMarkers.add (pads);
    }
}

bool ConsoleVolumes::volumeBelongsToDevice (const juce::File& drive, const juce::String& expected, bool& matches)
{
    matches = false;

    // Mount points are compared exactly: Linux paths are case-sensitive.
    for (const auto& volume : system.listVolumes())
    {
        // When no volume is mounted at drive, the loop ends with true and matches still false: an
        // answer, not a failure.
        if (volume.root != drive)
            continue;

        juce::String productText;
        std::uint16_t vendorId = 0, productId = 0;
        if (! queryVolumeUsbIds (volume.root, productText, vendorId, productId))
            return false;

        // Ids stay 0 for a disk that is not on USB, so such a disk can match by product text
        // alone.
        if (productText == expected || (vendorId == bridgeVendorId && productId == bridgeProductId))
            matches = true;
    }

    return true;
}

bool ConsoleVolumes::queryVolumeUsbIds (const juce::File& root, juce::String& productText, std::uint16_t& vendorId,
                                        std::uint16_t& productId)
{
    vendorId = 0;
    productId = 0;

    const auto description = system.describeVolume (root);
    // Empty product text counts as no description, even if USB ids are known; the bridge
    // comparison is then never reached.
    if (! description || description->productText.isEmpty())
        return false;

    productText = description->productText;

    if (description->isUsb)
    {
        vendorId = description->vendorId;
        productId = description->productId;
    }

    return true;
}

bool ConsoleVolumes::isMounted (const juce::File& root)
{
    for (const auto& volume : system.listVolumes())
        if (volume.root == root)
            return true;

    return false;
}

bool ConsoleVolumes::ejectVolume (const juce::File& pathOnVolume)
{
    return system.ejectVolume (pathOnVolume);
}
