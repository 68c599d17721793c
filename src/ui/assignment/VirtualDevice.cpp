/*
 * Draws a virtual channel's tile and converts it to a drag text and back. getDragDescription and
 * createFromDescription have to agree on the order of the fields. The component ID serves twice:
 * it opens the drag text, and its prefix tells paint whether the tile sits on a slot.
 */
#include "VirtualDevice.h"

#include "DragDescriptions.h"

#include <app/shell/InterfaceFonts.h>
#include <engine/MixerChannelTypeMixora.h>
#include <session/MixoraSession.h>
#include <sync/StringConstants.h>
#include <ui/main/SourceTypeIcon.h>

VirtualDevice::VirtualDevice (ChannelUID s, const juce::String& name) : source (s)
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true);

    nameLabel.setText (juce::translate (name), juce::dontSendNotification);
    nameLabel.setFont (getUIFontForPointHeight (14.0f, 0));
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.setBounds (0, 60, 102, 25);
    addAndMakeVisible (nameLabel);

    icon = getSourceTypeIcon (source.uid.deviceId);
    if (icon != nullptr)
    {
        // White parts turn black in this copy, which is drawn on the highlight square of an
        // assigned tile.
        iconAssigned = icon->createCopy();
        iconAssigned->replaceColour (juce::Colour (0xffffffff), juce::Colour (0xff000000));
    }
}

std::unique_ptr<VirtualDevice> VirtualDevice::createForChannel (const ChannelUID& source, MixoraSession& session)
{
    const int type = source.uid.deviceId;
    juce::String name;
    // Types count from 7 and the session's array from 0, so type 9 reads virtualChannels[2]. A
    // type outside the range skips the array and, like an empty name, falls back to the type's
    // name.
    if (type >= 7 && type < 7 + MixoraSession::numVirtualChannels)
        name = session.virtualChannels[static_cast<std::size_t> (type - 7)].name.get();
    if (name.isEmpty())
        name = channelTypeName (static_cast<MixerChannelTypeMixora> (type));
    return std::make_unique<VirtualDevice> (source, name);
}

std::unique_ptr<VirtualDevice> VirtualDevice::createFromDescription (const juce::String& description)
{
    using namespace DragDescriptions;
    const auto pieces = split (description);
    // A slot's description is read as having one more field after the prefix, so the type is piece
    // 2 and the name piece 3, instead of 1 and 2.
    const int first = description.startsWith (Consts::channelVirtualUidPrefix) ? 2 : 1;
    const ChannelUID source { { readNumber (piece (pieces, first)), 0 }, 1 };
    return std::make_unique<VirtualDevice> (source, unescapeText (piece (pieces, first + 1)));
}

juce::String VirtualDevice::getDragDescription() const
{
    return getComponentID() + juce::String (source.uid.deviceId) + "#" + DragDescriptions::escapeText (nameLabel.getText());
}

bool VirtualDevice::isAssigned() const
{
    return getComponentID().startsWith (Consts::channelVirtualUidPrefix);
}

void VirtualDevice::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff181818));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    const bool assigned = isAssigned();
    if (assigned)
    {
        g.setColour (highlightColour);
        // The square is fixed and centred for a width of 102, the width of the name label; there
        // the icon starts at (102 - 30) / 2 = 36.
        g.fillRoundedRectangle ({ 28.0f, 9.0f, 46.0f, 46.0f }, 4.0f);
    }

    if (const auto* drawable = assigned ? iconAssigned.get() : icon.get())
        drawable->drawWithin (g, { ((float) getWidth() - 30.0f) / 2.0f, 18.0f, 30.0f, 30.0f }, juce::RectanglePlacement::centred, 1.0f);
}

// Drag events keep coming while the button is held, so a drag already under way ends the call
// before a second one starts.
void VirtualDevice::mouseDrag (const juce::MouseEvent& e)
{
    // isEnabled is also false while the parent is disabled.
    if (! e.mouseWasDraggedSinceMouseDown() || ! isEnabled() || isDragAndDropActive())
        return;

    auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    image.multiplyAllAlphas (0.6f);
    startDragging (juce::var (getDragDescription()), this, juce::ScaledImage (image, 1.0), true, nullptr, nullptr);
}
