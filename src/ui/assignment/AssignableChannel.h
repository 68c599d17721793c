#pragma once

#include "AssignableDragAndDropTarget.h"

#include <session/SessionData.h>
#include <ui/widgets/ClearButton.h>

class GenericFirmwareUpdater;

/** One channel of the assignment page's channel row, 100 x 202: a drop slot that holds one source as
    a tile or offers itself empty (outline and plus), with the channel's colour bar, its headphone
    number, a clear button (red and always shown while the device is missing) and a colour button
    shown on hover. It carries what the page computes for it and the stored entries it was loaded
    from, so that the page can write the channel back. Message thread. */
class AssignableChannel : public juce::Component
{
public:
    using NextColour = AssignableDragAndDropTarget::NextColour;

    static constexpr std::uint32_t missingArgb = 0xffc40e0e;   // the clear button while the device is missing

    /** Everything given outlives the channel; nextColour picks the colour of a newly hosted source. */
    AssignableChannel (HidDevices& registry, GenericFirmwareUpdater& updater, FirmwareWatcher& watcher, Session& devices,
                       MixoraSession& session, NextColour nextColour);
    ~AssignableChannel() override;

    LocalProperty<ChannelUID> source;                               // what the channel holds
    LocalProperty<juce::Colour> colour { juce::Colour (0x00000000) };
    LocalProperty<int> channelType { -1 };                          // the mixer channel type (set by the page)
    LocalProperty<int> headphoneIndex { -1 };                       // 0-based headphone number (set by the page)
    LocalProperty<int> nonTalmirIndex { -1 };                       // number among other makers' devices (set by the page)
    LocalProperty<int> position { -1 };                             // place in the row (set by the page)
    AssignableDragAndDropTarget::MoveSignal moveRequested;          // a channel's tile from that position was dropped here
    AssignableDragAndDropTarget::InsertSignal insertRequested;      // a row tile dropped on this occupied channel
    sigslot::signal_st<> colourEditRequested;                       // the colour button was clicked

    SessionData::AudioDeviceChannelData audioDeviceEntry;   // the stored entry of a loaded audio channel
    SessionData::ChannelData channelEntry;                  // the stored entry of a loaded virtual channel

    /** Hosts the tile an "available" description stands for, then picks the colour. */
    void hostFromDescription (const juce::String& description);
    /** The console's input colour for a present console source, else the next colour. */
    void updateColour();
    /** Shows the buttons and the wordmark for the source, the pointer and the device's presence. */
    void updateState();
    /** Loads the channel from a stored audio-device entry. */
    void restoreFrom (const SessionData::AudioDeviceChannelData& entry);
    /** Writes the channel into entry, starting from the stored entry. */
    void fillEntry (SessionData::AudioDeviceChannelData& entry);
    /** The hosted tile's name; empty without a tile. */
    juce::String tileName() const;

    AssignableDragAndDropTarget& getDropTarget() noexcept { return dropTarget; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

protected:
    void sourceChanged (const ChannelUID& s);
    void transmitterEvent (const BaseSessionInfo::UID& uid);
    bool hostsNonTalmirTile() const;

    HidDevices& hidDevices;
    GenericFirmwareUpdater& firmwareUpdater;
    FirmwareWatcher& firmwareWatcher;
    Session& deviceSession;
    MixoraSession& mixoraSession;
    NextColour nextColour;
    AssignableDragAndDropTarget dropTarget;
    std::unique_ptr<ClearButton> clearButton;
    juce::DrawableButton colourButton { {}, juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::Drawable> colourWheel, plusIcon, headphoneIcon;
    std::unique_ptr<juce::Drawable> wordmark;   // a child: shown for console sources only
    sigslot::scoped_connection sourceConnection, colourConnection, headphoneConnection, addedConnection, removedConnection;

private:
    JUCE_DECLARE_NON_COPYABLE (AssignableChannel)
};
