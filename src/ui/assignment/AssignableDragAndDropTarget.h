#pragma once

#include "AudioDevice.h"
#include "VirtualDevice.h"

#include <functional>

class MixoraSession;

/** The drop slot inside a channel of the assignment page: it takes dropped tiles, hosts the tile of
    its channel's source (at most one, whose source equals the channel's) and keeps tile, source,
    colour and position in step. A row tile dropped on an occupied channel asks for a new channel
    before it (insertRequested); a channel's tile dropped here asks for that channel to move here
    (moveRequested). Message thread. */
class AssignableDragAndDropTarget : public juce::Component, public juce::DragAndDropTarget
{
public:
    using MoveSignal = sigslot::signal_st<int>;
    using InsertSignal = sigslot::signal_st<juce::String>;
    using NextColour = std::function<juce::Colour()>;

    /** Everything given outlives the target; the channel's values are followed from now on. */
    AssignableDragAndDropTarget (HidDevices& registry, FirmwareUpdater& updater, FirmwareWatcher& watcher, Session& session,
                                 MixoraSession& mixoraSession, LocalProperty<ChannelUID>& source, MoveSignal& moveRequested,
                                 InsertSignal& insertRequested, LocalProperty<juce::Colour>& colour, LocalProperty<int>& position,
                                 NextColour nextColour);
    ~AssignableDragAndDropTarget() override;

    /** Hosts tile (none for null) and makes it the channel's source. */
    void setAudioDeviceTile (std::unique_ptr<AudioDevice> tile);
    void setVirtualDeviceTile (std::unique_ptr<VirtualDevice> tile);

    AudioDevice* getAudioDeviceTile() const noexcept { return audioTile.get(); }
    VirtualDevice* getVirtualDeviceTile() const noexcept { return virtualTile.get(); }

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void resized() override;

private:
    void sourceChanged (const ChannelUID& s);
    void colourChanged (juce::Colour c);
    void positionChanged (int p);
    juce::Colour chooseNextColour() const;

    HidDevices& hidDevices;
    FirmwareUpdater& firmwareUpdater;
    FirmwareWatcher& firmwareWatcher;
    Session& deviceSession;
    MixoraSession& session;
    LocalProperty<ChannelUID>& source;
    MoveSignal& moveRequested;
    InsertSignal& insertRequested;
    LocalProperty<juce::Colour>& colour;
    LocalProperty<int>& position;
    NextColour nextColour;
    std::unique_ptr<AudioDevice> audioTile;
    std::unique_ptr<VirtualDevice> virtualTile;
    sigslot::scoped_connection sourceConnection, colourConnection, positionConnection;

    JUCE_DECLARE_NON_COPYABLE (AssignableDragAndDropTarget)
};
