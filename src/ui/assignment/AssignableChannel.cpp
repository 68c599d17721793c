/*
 * Combines a tile slot, its buttons and its painting around a few observable values, of which
 * source, colour and position are shared by reference with the drop target. A source arrives by a
 * drop, a description or a stored entry, and the drop target installs the tile and sets source.
 * That change leads to sourceChanged, which refreshes the icons and calls updateState; hover and
 * transmitter events call updateState again. restoreFrom keeps the stored entry and fillEntry
 * starts from it, so unchanged details survive a load and a save.
 */
#include "AssignableChannel.h"

#include "AssignmentIcons.h"
#include "DragDescriptions.h"

#include <app/shell/InputSources.h>
#include <app/shell/InterfaceFonts.h>
#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <hid/HidDevices.h>
#include <session/MixoraSession.h>
#include <sync/StringConstants.h>

#include <algorithm>

namespace
{
constexpr std::uint16_t consoleProductId = 85;
constexpr int tileSize = 100;

std::uint8_t channelCount (int count)
{
    // Clamps before narrowing: 300 becomes 255 instead of wrapping to 44, and -1 becomes 0.
    return static_cast<std::uint8_t> (std::clamp (count, 0, 255));
}
} // namespace

AssignableChannel::AssignableChannel (HidDevices& registry, GenericFirmwareUpdater& updater, FirmwareWatcher& watcher, Session& devices,
                                      MixoraSession& session, NextColour next)
    : hidDevices (registry), firmwareUpdater (updater), firmwareWatcher (watcher), deviceSession (devices), mixoraSession (session),
      nextColour (std::move (next)),
      dropTarget (registry, updater, watcher, devices, session, source, moveRequested, insertRequested, colour, position, nextColour),
      clearButton (std::make_unique<ClearButton>()), colourWheel (AssignmentIcons::colourWheel()), headphoneIcon (AssignmentIcons::headphone()),
      wordmark (AssignmentIcons::wordmark())
{
    channelEntry.resetLevels();
    setOpaque (false);

    addAndMakeVisible (dropTarget);

    clearButton->onClick = [this] {
        // Emptying source is enough, because the drop target listens to the same property and
        // discards its tile.
        if (! source.get().hasNoDevice())
            source.set (ChannelUID {});
    };
    addChildComponent (*clearButton);

    colourButton.setEdgeIndent (3);
    colourButton.setImages (colourWheel.get());
    colourButton.onClick = [this] {
        // Both buttons stay hidden after the click until the next updateState decides about them
        // again.
        colourButton.setVisible (false);
        clearButton->setVisible (false);
        colourEditRequested();
    };
    addChildComponent (colourButton);

    if (wordmark != nullptr)
        addChildComponent (*wordmark);

    // With true the channel also hears its children's mouse events, so moving onto the tile or a
    // button re-evaluates the hover state.
    addMouseListener (this, true);

    sourceConnection = source.changed.connect ([this] (const ChannelUID& s) { sourceChanged (s); });
    colourConnection = colour.changed.connect ([this] (const juce::Colour&) { repaint(); });
    headphoneConnection = headphoneIndex.changed.connect ([this] (int) { repaint(); });
    addedConnection = deviceSession.transmitterChannelAdded.connect ([this] (const BaseSessionInfo::UID& u) { transmitterEvent (u); });
    removedConnection = deviceSession.transmitterChannelRemoved.connect ([this] (const BaseSessionInfo::UID& u) { transmitterEvent (u); });
    // Connecting does not call the slot, so the starting state is applied by hand; for an empty
    // source this creates the plus icon.
    sourceChanged (source.get());
}

AssignableChannel::~AssignableChannel()
{
    removeMouseListener (this);
}

void AssignableChannel::sourceChanged (const ChannelUID& s)
{
    // paint draws the plus whenever plusIcon exists, so the pointer itself marks the empty state
    // and has to be kept in step with source.
    if (s.hasNoDevice())
    {
        if (plusIcon == nullptr)
            plusIcon = AssignmentIcons::plus();
    }
    else
    {
        plusIcon.reset();
    }

    if (wordmark != nullptr)
        wordmark->setVisible (s.uid.kind == DeviceKind::console);

    updateState();
    repaint();
}

void AssignableChannel::transmitterEvent (const BaseSessionInfo::UID& uid)
{
    // Reacts only to the transmitter channel this source uses: on the same device, bitmap 1 goes
    // with firstChannel and bitmap 2 with secondChannel.
    const auto& s = source.get();
    if (uid.deviceId == s.uid.deviceId
        && ((uid.kind == DeviceKind::firstChannel && s.inputChannelBitmap == 1)
            || (uid.kind == DeviceKind::secondChannel && s.inputChannelBitmap == 2)))
        updateState();
}

bool AssignableChannel::hostsNonTalmirTile() const
{
    // Without an audio tile the answer is false, so empty and virtual channels take the other path
    // in the callers.
    const auto* tile = dropTarget.getAudioDeviceTile();
    return tile != nullptr && ! tile->isDevice();
}

void AssignableChannel::hostFromDescription (const juce::String& description)
{
    if (description.startsWith (Consts::availableAudioUidPrefix))
        dropTarget.setAudioDeviceTile (
            AudioDevice::createFromDescription (description, hidDevices, firmwareUpdater, firmwareWatcher, deviceSession));
    else if (description.startsWith (Consts::availableVirtualUidPrefix))
        dropTarget.setVirtualDeviceTile (VirtualDevice::createFromDescription (description));

    // The tile setters have already stored the new source, which updateColour reads. A description
    // with neither prefix hosts nothing, but the colour is still picked again.
    updateColour();
}

void AssignableChannel::updateColour()
{
    const auto& s = source.get();
    // A device that is not present gives no info, so even a console source then takes the next
    // colour.
    const auto info = hidDevices.getDeviceInfo (s.uid.deviceId);
    if (info && info->productId == consoleProductId)
        colour.set (InputSources::getChannelMaskColour (s.inputChannelBitmap));
    else
        colour.set (nextColour != nullptr ? nextColour() : juce::Colour (0x00000000));
}

void AssignableChannel::updateState()
{
    const auto& s = source.get();
    // The pointer's real position is used, not the kind of event: moving onto a child sends the
    // channel an exit although the pointer is still within its bounds.
    const bool inside = getScreenBounds().contains (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
    const bool isAssigned = ! s.hasNoDevice();

    // Virtual sources and tiles that are not devices skip the lookup and count as online, so their
    // clear button appears on hover only.
    bool online = true;
    bool kindOne = false;
    if (! MixoraSession::isVirtualUid (s) && ! hostsNonTalmirTile())
    {
        online = hidDevices.getDeviceInfo (s.uid.deviceId).has_value();
        // A transmitter channel needs both its device present and its transmitter connected.
        if (DeviceKind::isTransmitterChannel (s.uid.kind))
            online = online && deviceSession.isTransmitterConnected (s.uid);
        kindOne = s.uid.kind == DeviceKind::console;
    }

    clearButton->colour.set (juce::Colour (online ? 0xffffffff : missingArgb));
    clearButton->setVisible (isAssigned && (inside || ! online));
    colourButton.setVisible (isAssigned && ! kindOne && inside);
    if (wordmark != nullptr)
        wordmark->setAlpha (online ? 1.0f : 0.5f);
}

void AssignableChannel::restoreFrom (const SessionData::AudioDeviceChannelData& entry)
{
    audioDeviceEntry = entry;
    // updateColour is left out here, so the stored colour stays. With colour and position set
    // first, the tile below takes both as it is installed.
    colour.set (juce::Colour (entry.colour));
    position.set (entry.position);

    // An invalid uid installs no tile, which also sets source to an empty ChannelUID.
    if (entry.uid.uid.isValid())
        dropTarget.setAudioDeviceTile (std::make_unique<AudioDevice> (hidDevices, firmwareUpdater, firmwareWatcher, deviceSession, entry.uid,
                                                                      entry.product, juce::String::fromUTF8 (entry.name.c_str()),
                                                                      juce::String::fromUTF8 (entry.fwVersion.c_str()),
                                                                      juce::String::fromUTF8 (entry.sn.c_str())));
    else
        dropTarget.setAudioDeviceTile (nullptr);
}

void AssignableChannel::fillEntry (SessionData::AudioDeviceChannelData& entry)
{
    // Fields not written below keep their loaded values, such as the channel counts of a device
    // that is absent now.
    entry = audioDeviceEntry;
    const bool nonTalmir = hostsNonTalmirTile();

    if (nonTalmir)
    {
        const int n = nonTalmirIndex.get();
        // These tiles are stored by number, not by source: index 2 is written as 2, while 4 or the
        // unset -1 is written as -1.
        entry.uid = { { n >= 0 && n <= 3 ? n : -1, 0 }, 1 };
    }
    else
    {
        entry.uid = source.get();
    }

    const auto* tile = dropTarget.getAudioDeviceTile();
    // toStdString gives UTF-8, which restoreFrom reads back with fromUTF8.
    entry.name = tileName().toStdString();
    entry.position = position.get();
    entry.product = tile != nullptr ? tile->getProductId() : 0;
    entry.fwVersion = tile != nullptr ? tile->getVersionText().toStdString() : std::string();
    entry.sn = tile != nullptr ? tile->getSerialNumber().toStdString() : std::string();
    entry.colour = colour.get().getARGB();
    entry.isNonTalmirDevice = nonTalmir;

    const int deviceId = source.get().uid.deviceId;
    // The counts can only be asked of a present device; otherwise the stored ones remain.
    if (! nonTalmir && hidDevices.getDeviceInfo (deviceId))
    {
        auto& devices = mixoraSession.getDeviceAccess();
        entry.numDeviceChannels = channelCount (devices.getInputChannelCount (deviceId));
        entry.numDeviceOutputChannels = channelCount (devices.getOutputChannelCount (deviceId));
    }

    entry.headphoneIndex = headphoneIndex.get();
}

juce::String AssignableChannel::tileName() const
{
    if (const auto* tile = dropTarget.getAudioDeviceTile())
        return tile->getDisplayName();
    if (const auto* tile = dropTarget.getVirtualDeviceTile())
        return tile->getShownName();
    return {};
}

void AssignableChannel::mouseEnter (const juce::MouseEvent&)
{
    updateState();
}

void AssignableChannel::mouseExit (const juce::MouseEvent&)
{
    updateState();
}

void AssignableChannel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int top = juce::jmax (0, juce::jmin (28, h));
    const int bottom = juce::jmax (0, juce::jmin (39, h - top));
    const int middle = juce::jmax (0, h - top - bottom);
    const int middleShown = middle - juce::jmin (10, middle);

    colourButton.setBounds ((w - 27) / 2, h - 27, 27, 27);
    // The target is 3 pixels larger than the tile on each side. At 100 x 202, top is 28, middle
    // 135 and middleShown 125, so the target sits at (-3, 50). It centres its tile, which then
    // spans 53 to 153 and ends where the colour bar begins.
    const int targetSize = tileSize + 6;
    dropTarget.setBounds ((w - tileSize) / 2 - 3, top + 10 + (middleShown - tileSize) / 2, targetSize, targetSize);
    clearButton->setBounds ((w - 14) / 2, top, 14, 14);
    if (wordmark != nullptr)
        wordmark->setBounds (20, 47, 61, 7);
}

void AssignableChannel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int bottom = juce::jmax (0, juce::jmin (39, h));
    const int top = juce::jmax (0, juce::jmin (28, h - bottom));
    const int middle = juce::jmax (0, h - bottom - top);
    auto box = juce::Rectangle<int> (0, top, w, middle).toFloat();

    if (headphoneIndex.get() != -1)
    {
        // Icon and number form one group 25 wide at x0 + 5: for a width of 100 the icon starts at
        // 42 and the number at 55. Index 0 is shown as 1.
        const int x0 = (w - 25) / 2, y0 = (top - 30) / 2;
        if (headphoneIcon != nullptr)
            headphoneIcon->drawWithin (g, juce::Rectangle<int> (x0 + 5, y0, 13, 30).toFloat(), juce::RectanglePlacement::centred, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (getUIFontForPointHeight (17.6f, 0));
        g.drawText (juce::String (headphoneIndex.get() + 1), x0 + 18, y0, 12, 30, juce::Justification::centred, false);
    }

    const bool empty = source.get().hasNoDevice();
    if (empty)
    {
        // The dark fill further down covers all but one pixel of this white shape, which leaves
        // the outline.
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (box, 4.0f);
        box = box.reduced (1.0f);
    }

    g.setColour (juce::Colour (0xff181818));
    g.fillRoundedRectangle (box, 4.0f);

    if (plusIcon != nullptr)
        plusIcon->drawWithin (g, box.withSizeKeepingCentre (21.0f, 21.0f), juce::RectanglePlacement::centred, 1.0f);

    if (! empty)
    {
        // Only the bottom corners are rounded, to follow the box. At a height of 202 the bar
        // covers 153 to 163.
        const auto barHeight = (float) juce::jmin (10, middle);
        juce::Path bar;
        const auto barArea = box.removeFromBottom (barHeight);
        bar.addRoundedRectangle (barArea.getX(), barArea.getY(), barArea.getWidth(), barArea.getHeight(), 3.0f, 3.0f, false, false, true, true);
        g.setColour (colour.get());
        g.fillPath (bar);
    }
}
