/*
 * Swaps the tile of a virtual-channel entry each time its source changes; the empty source leaves
 * just the white frame. The source's device id holds the channel type, from which the tile gets
 * its name.
 */
#include "AvailableVirtualDevice.h"

#include <engine/MixerChannelTypeMixora.h>
#include <sync/StringConstants.h>

AvailableVirtualDevice::AvailableVirtualDevice()
{
    sourceConnection = source.changed.connect ([this] (const ChannelUID& s) { sourceChanged (s); });
}

void AvailableVirtualDevice::sourceChanged (const ChannelUID& newSource)
{
    if (tile != nullptr)
        removeChildComponent (tile.get());
    tile.reset();

    if (newSource != ChannelUID {})
    {
        tile = std::make_unique<VirtualDevice> (newSource, channelTypeName (static_cast<MixerChannelTypeMixora> (newSource.uid.deviceId)));
        tile->setComponentID (Consts::availableVirtualUidPrefix);
        addAndMakeVisible (*tile);
    }

    // Called by hand because a new tile has no bounds and the entry's size is unchanged.
    resized();
    repaint();
}

void AvailableVirtualDevice::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void AvailableVirtualDevice::resized()
{
    if (tile != nullptr)
        tile->setBounds (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
}

void AvailableVirtualDevice::enablementChanged()
{
    // Alpha applies to the children too, so the tile fades along with the frame.
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}
