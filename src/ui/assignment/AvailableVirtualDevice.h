#pragma once

#include "VirtualDevice.h"

/** One entry of the window's list of virtual channels: the channel's tile in a white frame, at half
    opacity while the entry is disabled (its channel already sits on a slot). The page sets source
    after construction. Message thread. */
class AvailableVirtualDevice : public juce::Component
{
public:
    AvailableVirtualDevice();

    LocalProperty<ChannelUID> source;   // the empty source until the page sets one

    /** The entry's tile; null while there is no source. */
    VirtualDevice* getTile() const noexcept { return tile.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override;

private:
    void sourceChanged (const ChannelUID& newSource);

    std::unique_ptr<VirtualDevice> tile;
    sigslot::scoped_connection sourceConnection;

    JUCE_DECLARE_NON_COPYABLE (AvailableVirtualDevice)
};
