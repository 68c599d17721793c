/*
 * Hosts at most one visible source as a tile, either an audio or a virtual device, and handles
 * drops onto it. The source property is shared with the owning channel and decides what is hosted:
 * sourceChanged builds or discards tiles to match it, while the two tile setters install a ready
 * tile first and then set source. Colour and position changes are passed on to the hosted tile. A
 * drop on an empty slot is handled here; a drop on an occupied one, or of another channel's tile,
 * is only signalled to the owner.
 */
#include "AssignableDragAndDropTarget.h"

#include "DragDescriptions.h"

#include <app/shell/InputSources.h>
#include <session/MixoraSession.h>
#include <sync/StringConstants.h>

namespace
{
constexpr int tileSize = 100;
constexpr std::uint16_t consoleProductId = 85;
} // namespace

AssignableDragAndDropTarget::AssignableDragAndDropTarget (HidDevices& registry, FirmwareUpdater& updater, FirmwareWatcher& watcher,
                                                          Session& devices, MixoraSession& mixoraSession, LocalProperty<ChannelUID>& s,
                                                          MoveSignal& move, InsertSignal& insert, LocalProperty<juce::Colour>& c,
                                                          LocalProperty<int>& p, NextColour next)
    : hidDevices (registry), firmwareUpdater (updater), firmwareWatcher (watcher), deviceSession (devices), session (mixoraSession),
      source (s), moveRequested (move), insertRequested (insert), colour (c), position (p), nextColour (std::move (next))
{
    sourceConnection = source.changed.connect ([this] (const ChannelUID& u) { sourceChanged (u); });
    colourConnection = colour.changed.connect ([this] (const juce::Colour& value) { colourChanged (value); });
    positionConnection = position.changed.connect ([this] (int value) { positionChanged (value); });
    // Applies a source that was set before the connections existed. positionChanged needs no call
    // here, since sourceChanged runs it for each tile it creates.
    sourceChanged (source.get());
    colourChanged (colour.get());
}

AssignableDragAndDropTarget::~AssignableDragAndDropTarget() = default;

void AssignableDragAndDropTarget::sourceChanged (const ChannelUID& s)
{
    if (s.hasNoDevice())
    {
        audioTile.reset();
        virtualTile.reset();
    }
    else if (MixoraSession::isVirtualUid (s))
    {
        audioTile.reset();
        // A tile that already has this source is kept. This is what lets setVirtualDeviceTile
        // install its own tile and then set source without having it replaced.
        if (virtualTile == nullptr || virtualTile->getSource() != s)
        {
            virtualTile = VirtualDevice::createForChannel (s, session);
            virtualTile->highlightColour = colour.get();
            addAndMakeVisible (*virtualTile);
            // A new tile has no component ID yet, so the current position is applied at once.
            positionChanged (position.get());
        }
    }
    else
    {
        virtualTile.reset();
        // As above for audio tiles: one installed by setAudioDeviceTile keeps the name, version
        // and serial number it was made with, instead of being rebuilt from the source alone.
        if (audioTile == nullptr || audioTile->getSource() != s)
        {
            audioTile = AudioDevice::createForSource (s, hidDevices, firmwareUpdater, firmwareWatcher, deviceSession);
            audioTile->highlightColour = colour.get();
            addAndMakeVisible (*audioTile);
            positionChanged (position.get());
        }
    }
    resized();
}

void AssignableDragAndDropTarget::colourChanged (juce::Colour c)
{
    if (audioTile != nullptr)
    {
        audioTile->highlightColour = c;
        audioTile->repaint();
    }
    if (virtualTile != nullptr)
    {
        virtualTile->highlightColour = c;
        virtualTile->repaint();
    }
}

void AssignableDragAndDropTarget::positionChanged (int p)
{
    if (audioTile != nullptr)
    {
        // The ID carries the channel's place in the row: position 3 gives the prefix followed by
        // "3#". It must be renewed whenever the position changes.
        audioTile->setComponentID (Consts::channelAudioUidPrefix + juce::String (p) + "#");
        audioTile->assigned.set (true);
    }
    if (virtualTile != nullptr)
    {
        virtualTile->setComponentID (Consts::channelVirtualUidPrefix + juce::String (p) + "#");
        virtualTile->repaint();
    }
}

void AssignableDragAndDropTarget::setAudioDeviceTile (std::unique_ptr<AudioDevice> tile)
{
    audioTile = std::move (tile);
    if (audioTile != nullptr)
    {
        audioTile->highlightColour = colour.get();
        audioTile->repaint();
        addAndMakeVisible (*audioTile);
    }
    positionChanged (position.get());
    // Must follow the installation of the tile. In the other order sourceChanged would find no
    // matching tile and create one of its own. A null tile empties the source.
    source.set (audioTile != nullptr ? audioTile->getSource() : ChannelUID {});
    resized();
}

void AssignableDragAndDropTarget::setVirtualDeviceTile (std::unique_ptr<VirtualDevice> tile)
{
    virtualTile = std::move (tile);
    if (virtualTile != nullptr)
    {
        virtualTile->highlightColour = colour.get();
        virtualTile->repaint();
        addAndMakeVisible (*virtualTile);
    }
    positionChanged (position.get());
    // The same order as for audio tiles: the tile first, then the source that sourceChanged
    // compares with it.
    source.set (virtualTile != nullptr ? virtualTile->getSource() : ChannelUID {});
    resized();
}

bool AssignableDragAndDropTarget::isInterestedInDragSource (const SourceDetails& details)
{
    using namespace DragDescriptions;
    return isAvailableAudioDescription (details) || isAvailableVirtualDescription (details) || isChannelAudioDescription (details)
           || isChannelVirtualDescription (details);
}

void AssignableDragAndDropTarget::itemDropped (const SourceDetails& details)
{
    // An audio tile let go over its own channel changes nothing.
    if ((audioTile != nullptr && details.sourceComponent.get() == audioTile.get()) || ! isInterestedInDragSource (details))
        return;

    using namespace DragDescriptions;
    const auto description = details.description.toString();

    if (isAvailableAudioDescription (details) || isAvailableVirtualDescription (details))
    {
        // An occupied channel keeps its tile and passes the description on, leaving the owner to
        // decide where the new source goes.
        if (! source.get().hasNoDevice())
        {
            insertRequested (description);
        }
        else if (isAvailableAudioDescription (details))
        {
            setAudioDeviceTile (AudioDevice::createFromDescription (description, hidDevices, firmwareUpdater, firmwareWatcher, deviceSession));
            // setAudioDeviceTile has already updated source, so the bitmap read here belongs to
            // the new tile. The colour slot then passes the result to that tile.
            colour.set (audioTile->getProductId() == consoleProductId ? InputSources::getChannelMaskColour (source.get().inputChannelBitmap)
                                                                      : chooseNextColour());
        }
        else
        {
            setVirtualDeviceTile (VirtualDevice::createFromDescription (description));
            colour.set (chooseNextColour());
        }
        return;
    }

    // A channel's tile: the second piece is the position of the channel it comes from.
    moveRequested (readNumber (piece (split (description), 1)));
}

juce::Colour AssignableDragAndDropTarget::chooseNextColour() const
{
    // Without a callback the colour is fully transparent.
    return nextColour != nullptr ? nextColour() : juce::Colour (0x00000000);
}

void AssignableDragAndDropTarget::resized()
{
    // The tile keeps its fixed size and is centred: in a target of 106 x 106 it lies at (3, 3),
    // leaving a margin of 3 pixels.
    const juce::Rectangle<int> bounds ((getWidth() - tileSize) / 2, (getHeight() - tileSize) / 2, tileSize, tileSize);
    if (audioTile != nullptr)
        audioTile->setBounds (bounds);
    if (virtualTile != nullptr)
        virtualTile->setBounds (bounds);
}
