#pragma once

#include <session/ChannelUID.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MixoraSession;

/** The tile of a virtual channel (System, Chat, Music, Game, Browser, Virtual: kind 0, the channel
    type 7 to 12 as device id, inputs 1) in the channel-assignment window: its icon and name. It is
    assigned while its component ID, set by its owner, begins "channelVirtualUID#"; a drag carries
    getDragDescription. Message thread. */
class VirtualDevice : public juce::Component, public juce::DragAndDropContainer
{
public:
    /** name is translated for the label. */
    VirtualDevice (ChannelUID source, const juce::String& name);

    /** The tile of a virtual source, named as the session names that channel, else by its type. */
    static std::unique_ptr<VirtualDevice> createForChannel (const ChannelUID& source, MixoraSession& session);
    /** The tile a drag description stands for; a missing type reads 0, a missing name empty. */
    static std::unique_ptr<VirtualDevice> createFromDescription (const juce::String& description);

    /** The component ID, the channel type and the shown name. */
    juce::String getDragDescription() const;

    const ChannelUID& getSource() const noexcept { return source; }
    juce::String getShownName() const { return nameLabel.getText(); }
    /** While on a channel slot. */
    bool isAssigned() const;

    juce::Colour highlightColour { 0x00000000 };   // the slot's channel colour; repaint after writing

    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& e) override;

protected:
    const ChannelUID source;
    juce::Label nameLabel;
    std::unique_ptr<juce::Drawable> icon, iconAssigned;

private:
    JUCE_DECLARE_NON_COPYABLE (VirtualDevice)
};
