/*
 * Builds and draws the rows of the new-channel list. refreshItems discards the old rows, then
 * appends the ready device inputs, the virtual channels and the sounds channel, and sizes the
 * component to fit them. Whether a row is enabled is decided from the session at that moment and
 * not updated later, so the list relies on being closed when things change. A click hands the
 * row's source to the session and then emits the signal borrowed from the owner.
 */
#include "NewStripPopover.h"

#include "SourceTypeIcon.h"

#include <app/shell/InputSources.h>
#include <app/shell/InterfaceFonts.h>
#include <app/shell/ProductPictures.h>
#include <devices/session/DeviceKinds.h>
#include <devices/session/DeviceState.h>

#include <cmath>

namespace
{
constexpr std::uint16_t consoleProduct = 0x55;

std::unique_ptr<juce::Drawable> recoloured (std::unique_ptr<juce::Drawable> drawable, juce::Colour from, juce::Colour to)
{
    // Recolours the drawable in place and passes null through, so callers need no check of their
    // own.
    if (drawable != nullptr)
        drawable->replaceColour (from, to);
    return drawable;
}

/** The picture of a console source, white. */
std::unique_ptr<juce::Drawable> consoleSourcePicture (std::uint32_t type)
{
    switch (type)
    {
        case 1: case 2: case 4: case 24: case 96: case 384:
            return recoloured (ProductPictures::getSourceTypePicture (type, 0xFFFF), juce::Colour (0xff000000), juce::Colour (0xffffffff));
        default:
            return nullptr;
    }
}

// type must be 7 to 12, as it indexes the table directly: 7 gives SYSTEM, 12 gives VIRTUAL.
const char* virtualChannelKey (int type)
{
    static const char* const keys[] = { "SYSTEM", "CHAT", "MUSIC", "GAME", "BROWSER", "VIRTUAL" };
    return keys[type - 7];
}

juce::Font rowFont()
{
    return getUIFontForPointHeight (14.0f, 0);
}
} // namespace

//==============================================================================
NewStripPopover::Item::Item (std::unique_ptr<juce::Drawable> picture, const juce::String& rowText)
    : juce::Button ({}), normalPicture (std::move (picture)), text (rowText)
{
    // The copy is needed because recolouring changes the drawable itself; the white one must stay
    // for the normal state.
    if (normalPicture != nullptr)
        highlightedPicture = recoloured (normalPicture->createCopy(), juce::Colour (0xffffffff), juce::Colour (0xff000000));
}

void NewStripPopover::Item::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    juce::Path background;
    // Only corners on a free edge are rounded, so that connected rows read as one block.
    background.addRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 4.0f, ! isConnectedOnTop(), ! isConnectedOnTop(), ! isConnectedOnBottom(),
                                    ! isConnectedOnBottom());
    g.setGradientFill (highlighted ? juce::ColourGradient (juce::Colour (0xffb7b7b7), 0.0f, 0.0f, juce::Colour (0xffe3e3e3), 0.0f, h, false)
                                   : juce::ColourGradient (juce::Colour (0xff424242), 0.0f, 0.0f, juce::Colour (0xff2d2d2d), 0.0f, h, false));
    g.fillPath (background);

    if (auto* shown = highlighted ? highlightedPicture.get() : normalPicture.get())
        shown->drawWithin (g, { 9.0f, (h - 21.0f) / 2.0f, 21.0f, 21.0f }, juce::RectanglePlacement::centred, 1.0f);

    g.setColour (highlighted ? juce::Colours::black : juce::Colours::white);
    g.setFont (rowFont());
    g.drawFittedText (text, 49, 0, juce::jmax (0, getWidth() - 49), getHeight(), juce::Justification::centredLeft, 1, 1.0f);
}

void NewStripPopover::Item::enablementChanged()
{
    updateAlpha();
    juce::Button::enablementChanged();
}

void NewStripPopover::Item::parentHierarchyChanged()
{
    updateAlpha();
    juce::Button::parentHierarchyChanged();
}

void NewStripPopover::Item::updateAlpha()
{
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}

//==============================================================================
NewStripPopover::NewStripPopover (HidDevices& registry, MixoraSession& sessionToUse, MixoraSmartPads& pads, VoidSignal& added)
    : hidDevices (registry), session (sessionToUse), smartPads (pads), sourceAdded (&added)
{
    // The owning button watches devices and channels; the list itself watches only the pads.
    connections.emplace_back (smartPads.sessionUid.changed.connect ([this] (const BaseSessionInfo::UID&) { closeCallOut(); }));
    connections.emplace_back (smartPads.state.changed.connect ([this] (auto) { closeCallOut(); }));
}

NewStripPopover::~NewStripPopover()
{
    connections.clear();
}

void NewStripPopover::closeCallOut()
{
    // With no box among the parents, as before the first opening, this does nothing. The dismissal
    // is asynchronous, so the list may still have its parent afterwards.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

// The click handler keeps its own copy of source. The returned reference stays valid while further
// rows are added, since the vector holds pointers, but ends with the next refreshItems.
NewStripPopover::Item& NewStripPopover::addItem (std::unique_ptr<juce::Drawable> picture, const juce::String& text, bool enabled, ChannelUID source)
{
    auto& item = *items.emplace_back (std::make_unique<Item> (std::move (picture), text));
    item.setEnabled (enabled);
    item.onClick = [this, source] {
        session.addChannel (source);
        (*sourceAdded)();
    };
    addAndMakeVisible (item);
    return item;
}

void NewStripPopover::refreshItems()
{
    for (auto& item : items)
        removeChildComponent (item.get());
    items.clear();

    // A slot whose uid is the empty one is free. The count limits the device rows below to four
    // channels.
    int usedMicrophoneSlots = 0;
    for (int slot = 0; slot < 4; ++slot)
        if (session.deviceChannels[(size_t) slot].uid.get() != MixoraSession::emptyUid())
            ++usedMicrophoneSlots;

    auto& devices = session.getDeviceAccess();
    for (const auto& source : InputSources::listAvailableSources (hidDevices, false))
    {
        // Finds the channel that already uses this very source. Its row is still listed, but
        // disabled and under the channel's own name.
        const MixoraSession::AudioDeviceChannel* assignedTo = nullptr;
        for (const auto& channel : session.deviceChannels)
            if (channel.uid.get() == source)
            {
                assignedTo = &channel;
                break;
            }

        const auto info = hidDevices.getDeviceInfo (source.uid.deviceId);
        if (! info.has_value())
            continue;

        // A transmitter channel that is not ready itself still counts as ready when the input of
        // the device it belongs to is; that input is addressed by product and device id.
        const bool transmitterChannel = DeviceKind::isTransmitterChannel (source.uid.kind);
        bool ready = devices.isInputReady (source.uid);
        if (! ready && transmitterChannel)
            ready = devices.isInputReady (makeDeviceUid (info->productId, source.uid.deviceId));
        if (! ready)
            continue;

        // For a transmitter channel with a valid device record, the wireless product id replaces
        // that of the enclosing device, and so decides both name and picture.
        std::uint16_t productId = info->productId;
        if (transmitterChannel)
            if (auto* record = devices.findDeviceState (source.uid); record != nullptr && BaseSessionInfo::UID { record->deviceId, record->kind }.isValid())
                productId = record->wireless.productId.get();

        auto text = assignedTo != nullptr ? assignedTo->name.get() : InputSources::getSourceDisplayName (hidDevices, source, productId);
        if (productId == consoleProduct)
            text << " Brozel";

        // These two console inputs are exempt from the slot limit: with all four slots used, an
        // unassigned HDMI source stays enabled while an unassigned microphone input is disabled.
        const bool consoleExtra = source.uid.kind == DeviceKind::console
                                  && (source.inputChannelBitmap == InputSources::hdmi || source.inputChannelBitmap == InputSources::secondUsbPort);
        const bool enabled = assignedTo == nullptr && (usedMicrophoneSlots < 4 || consoleExtra);

        auto picture = productId == consoleProduct ? consoleSourcePicture (source.inputChannelBitmap) : getSourceTypeIcon (0);
        addItem (std::move (picture), text, enabled, source);
    }

    // Virtual rows are always listed. One is disabled once some virtual channel has its type as
    // device id.
    for (int type = 7; type <= 12; ++type)
    {
        bool present = false;
        for (const auto& channel : session.virtualChannels)
            present = present || channel.uid.get().uid.deviceId == type;
        addItem (getSourceTypeIcon (type), juce::translate (virtualChannelKey (type)), ! present, MixoraSession::virtualUid (type));
    }

    addItem (getSourceTypeIcon (16), juce::translate ("SOUNDS"), session.soundsChannel.uid.get() == MixoraSession::emptyUid(),
             MixoraSession::soundsUid());

    // The first row connects only downwards, the last only upwards, those between both ways. This
    // needs the final row count, so it runs after the last addItem.
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnTop : 0) | (i + 1 < items.size() ? juce::Button::ConnectedOnBottom : 0));

    // The widest text decides, with a floor: a text 120.3 wide gives 121 + 75 = 196, one 50 wide
    // gives 125 and so the minimum of 180.
    int width = minimumWidth;
    const auto font = rowFont();
    for (const auto& item : items)
        width = juce::jmax (width, (int) std::ceil (font.getStringWidthFloat (item->getText())) + textMargin);
    setSize (width, rowHeight * (int) items.size());
    // setSize calls resized only when the size really changes. After a rebuild with equal width
    // and row count the new rows would otherwise keep empty bounds.
    resized();
}

void NewStripPopover::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff000000));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void NewStripPopover::resized()
{
    auto area = getLocalBounds();
    for (auto& item : items)
        item->setBounds (area.removeFromTop (rowHeight));
}
