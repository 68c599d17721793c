/*
 * Draws one audio-source tile and keeps it in step with the hardware behind it. createForSource
 * fills a tile from the registry and session, while createFromDescription rebuilds one from the
 * text getDragDescription wrote, so a drag carries a tile as a string. For a device, session and
 * updater signals lead to update, which re-reads version, product and availability and refreshes
 * title and picture; paint only draws the result. A fixed input skips all that and shows a generic
 * icon and a name. Pressing a device tile lights its LED, which the timer, mouseUp or the
 * destructor turns off again.
 */
#include "AudioDevice.h"

#include "AssignmentIcons.h"
#include "DragDescriptions.h"

#include <app/shell/InputSources.h>
#include <app/shell/InterfaceFonts.h>
#include <app/shell/ProductPictures.h>
#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <devices/wireless/WirelessTxThruDevice.h>
#include <firmware/FirmwareWatcher.h>
#include <firmware/catalogue/FirmwareUpdateCheck.h>
#include <firmware/catalogue/FirmwareUpdater.h>
#include <hid/HidDevices.h>
#include <hid/HidProductFamily.h>
#include <sync/StringConstants.h>
#include <sync/SupportedUsbDevice.h>
#include <ui/widgets/Palette.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace
{
constexpr std::uint16_t consoleProductId = 85;
constexpr std::uint16_t twoInputProductId = 35;
// Product id of a tile whose device the registry does not list.
constexpr std::uint16_t absentProductId = 65535;
// A source of this kind is never drawn with the transmitter picture, whatever its product.
constexpr std::int32_t receiverKind = 5;

// These places are fixed, not scaled: the version row reaches x 102 and y 98, so a smaller tile
// would cut it off. Both picture squares are centred on x 51, half of 102.
const juce::Rectangle<int> versionBounds { 0, 78, 102, 20 };
const juce::Rectangle<int> warningBounds { 78, 4, 20, 13 };
const juce::Rectangle<float> pictureSquare { 28.0f, 9.0f, 46.0f, 46.0f };
const juce::Rectangle<float> consolePictureSquare { 33.0f, 24.0f, 36.0f, 36.0f };
const juce::Rectangle<float> wordmarkBounds { 21.0f, 12.0f, 61.0f, 7.0f };
const juce::Rectangle<int> titleBounds { 5, 60, 92, 19 };

bool isOneOf (std::uint16_t id, std::initializer_list<std::uint16_t> ids)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

bool isWirelessFamily (std::uint16_t id)
{
    return isWirelessTxProductId (id) || isWirelessRxProductId (id);
}

bool hasBadge (std::uint16_t id)
{
    return id == twoInputProductId || isWirelessFamily (id);
}

// Gives an empty rectangle for an id that is not listed, so a product that gets a badge through
// hasBadge also needs an entry here for the badge to have any area.
juce::Rectangle<int> badgeBounds (std::uint16_t id)
{
    if (id == twoInputProductId)
        return { 0, 1, 33, 24 };
    if (isOneOf (id, { 30, 31, 41, 42, 45, 46, 68, 70, 86, 88, 95, 97, 99, 105, 106, 125, 129 }))
        return { 0, 3, 40, 21 };
    return {};
}

bool isTransmitterChannel (const ChannelUID& source)
{
    return DeviceKind::isTransmitterChannel (source.uid.kind);
}

/** The source's own record, never the session's shared default one. */
DeviceState* findRecord (Session& session, const ChannelUID& source)
{
    auto* record = session.findActiveDeviceState (source.uid);
    return record != nullptr && record->deviceId == source.uid.deviceId && record->kind == source.uid.kind ? record : nullptr;
}

/** The version of a transmitter channel's transmitter while it is connected, else 0.0.0. */
FirmwareVersion transmitterVersion (Session& session, const ChannelUID& source)
{
    const auto* transmitter = session.findWirelessTransmitter (source.uid.deviceId, source.uid.kind == DeviceKind::secondChannel);
    return transmitter != nullptr && transmitter->connected.get() ? transmitter->firmwareVersion.get() : FirmwareVersion {};
}

// Shared by versionText, which puts it in front, and update, which strips it again; the trailing
// space belongs to it in both places.
juce::String versionPrefix()
{
    return juce::translate ("VERSION") + " ";
}

juce::String versionText (const FirmwareVersion& v)
{
    return versionPrefix() + juce::String::formatted ("%d.%d.%d", (int) v.major, (int) v.minor, (int) v.patch);
}

FirmwareVersion versionOf (const HidDeviceInfo& info)
{
    return { info.firmwareVersion[0], info.firmwareVersion[1], info.firmwareVersion[2] };
}

// Changes the drawable in place, and only where the colour matches from exactly. Null passes
// through.
std::unique_ptr<juce::Drawable> recoloured (std::unique_ptr<juce::Drawable> drawable, juce::Colour from, juce::Colour to)
{
    if (drawable != nullptr)
        drawable->replaceColour (from, to);
    return drawable;
}

void drawFitted (juce::Graphics& g, const juce::Drawable* drawable, juce::Rectangle<float> area)
{
    if (drawable != nullptr)
        drawable->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}
} // namespace

// Does nothing when the session has no record of this source's own, or when the switch does not
// list its kind. Turning off twice is normal, since timer, mouseUp and destructor may each do so
// for one press.
void flashDeviceLed (Session& session, const ChannelUID& source, bool on)
{
    if (findRecord (session, source) == nullptr)
        return;

    // The numbers in the accessors' names are not the kinds: kind 23 goes to getStateForProduct28
    // and kind 28 to getStateForProduct26.
    switch (source.uid.kind)
    {
        case 3: case 5: case 20: case 21: session.getWirelessState (source.uid).identify.set (on); break;
        case 23: session.getStateForProduct28 (source.uid).param5Switch.set (on); break;
        case 28: session.getStateForProduct26 (source.uid).param5Switch.set (on); break;
        case 29: session.getStateForKind29 (source.uid).identify.set (on); break;
        default: break;
    }
}

// The four services are kept by reference and must outlive the tile. The device flag, false for a
// fixed input, decides here and in the handlers below whether labels, badges, connections and LED
// are in play.
AudioDevice::AudioDevice (HidDevices& registry, FirmwareUpdater& updater, FirmwareWatcher& watcher, Session& session, ChannelUID s,
                          std::uint16_t product, juce::String name, juce::String version, juce::String serial)
    : hidDevices (registry), firmwareUpdater (updater), firmwareWatcher (watcher), deviceSession (session), source (s),
      productId (product), displayName (std::move (name)), serialNumber (std::move (serial)), device (! s.isFixedInputUID()),
      wordmark (AssignmentIcons::wordmark())
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true);

    if (! device)
    {
        genericIcon = AssignmentIcons::genericAudioDevice();
        // Both colourings are made once, so paint only has to choose between them.
        genericIconAssigned = recoloured (AssignmentIcons::genericAudioDevice(), juce::Colour (0xffffffff), juce::Colour (0xff000000));
    }
    else
    {
        // Must be set before update() runs below: update keeps this text when the registry does
        // not list the device, and reads the version back out of it when a transmitter has no
        // record.
        versionLabel.setText (version, juce::dontSendNotification);
        versionLabel.setFont (getUIFontForPointHeight (13.0f, 0));
        versionLabel.setJustificationType (juce::Justification::centred);
        versionLabel.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (versionLabel);

        warningBadge.setInterceptsMouseClicks (false, false);
        // Added hidden; update decides when this badge and the overlay show. Neither takes clicks,
        // so a press on them still reaches the tile's mouseDown.
        addChildComponent (warningBadge);

        unavailableOverlay.setInterceptsMouseClicks (false, false);
        addChildComponent (unavailableOverlay);

        if (hasBadge (productId))
        {
            const bool first = source.inputChannelBitmap == 1;
            auto badge = productId == twoInputProductId ? AssignmentIcons::twoInputBadge (first) : AssignmentIcons::wirelessInputBadge (first);
            channelBadge = std::make_unique<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageFitted);
            // setImages copies what it is given, so the local badge may go at the end of this
            // block. The same picture for all three states keeps the badge unchanged under the
            // mouse.
            channelBadge->setImages (badge.get(), badge.get(), badge.get());
            channelBadge->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (*channelBadge);
        }

        addedConnection = deviceSession.transmitterChannelAdded.connect ([this] (const BaseSessionInfo::UID& u) { transmitterChanged (u); });
        removedConnection = deviceSession.transmitterChannelRemoved.connect ([this] (const BaseSessionInfo::UID& u) { transmitterChanged (u); });
        // The new id is ignored because two tiles may need a refresh: the one whose update begins
        // and the one whose update has ended.
        updaterConnection = firmwareUpdater.deviceId.changed.connect ([this] (int) { update(); });
        update();
    }

    assignedConnection = assigned.changed.connect ([this] (bool a) { updatePicture (a); });
    // Needed even after update(), which reloads the picture only when the product id has changed.
    updatePicture (assigned.get());
}

// A tile can go while the mouse is still down, and then neither timer nor mouseUp would come to
// turn the LED off.
AudioDevice::~AudioDevice()
{
    stopTimer();
    if (device)
        flashDeviceLed (deviceSession, source, false);
}

// Starts from placeholders, overwrites them with the registry's values and, for a transmitter
// channel, overwrites product and version again from the session's record. The serial number stays
// the registry's. A device that is not listed therefore shows 255.255.255, and a transmitter that
// has a record but is not connected shows 0.0.0.
std::unique_ptr<AudioDevice> AudioDevice::createForSource (const ChannelUID& source, HidDevices& registry, FirmwareUpdater& updater,
                                                           FirmwareWatcher& watcher, Session& session)
{
    FirmwareVersion version { 255, 255, 255 };
    std::uint16_t product = absentProductId;
    juce::String serial;

    if (const auto info = registry.getDeviceInfo (source.uid.deviceId))
    {
        version = versionOf (*info);
        product = info->productId;
        serial = info->serialNumber;
    }

    if (isTransmitterChannel (source))
    {
        if (const auto* record = findRecord (session, source))
        {
            product = record->wireless.productId.get();
            version = transmitterVersion (session, source);
        }
    }

    const auto name = InputSources::getSourceDisplayName (registry, source, product);
    return std::make_unique<AudioDevice> (registry, updater, watcher, session, source, product, name, versionText (version), serial);
}

std::unique_ptr<AudioDevice> AudioDevice::createFromDescription (const juce::String& description, HidDevices& registry,
                                                                 FirmwareUpdater& updater, FirmwareWatcher& watcher, Session& session)
{
    using namespace DragDescriptions;
    const auto pieces = split (description);
    // A channel's tile has one more piece ahead of the device id than a row's tile. From there
    // both share one order: device id, kind, bitmap, product, name, version, serial.
    const int first = description.startsWith (Consts::channelAudioUidPrefix) ? 2 : 1;

    ChannelUID source;
    source.uid.deviceId = readNumber (piece (pieces, first));
    source.uid.kind = readNumber (piece (pieces, first + 1));
    // The bitmap was written as a signed number, so 0x80000000 travels as -2147483648; the cast
    // restores the same bits.
    source.inputChannelBitmap = static_cast<std::uint32_t> (readNumber (piece (pieces, first + 2)));
    const auto product = static_cast<std::uint16_t> (readNumber (piece (pieces, first + 3)));

    return std::make_unique<AudioDevice> (registry, updater, watcher, session, source, product, unescapeText (piece (pieces, first + 4)),
                                          unescapeText (piece (pieces, first + 5)), unescapeText (piece (pieces, first + 6)));
}

// The component ID must already hold the prefix that createFromDescription expects, or the pieces
// shift. The order here must match the reading order there. The three free texts are escaped so
// that a # inside them does not split the description.
juce::String AudioDevice::getDragDescription() const
{
    using DragDescriptions::escapeText;
    return getComponentID() + juce::String (source.uid.deviceId) + "#" + juce::String (source.uid.kind) + "#"
           + juce::String (static_cast<std::int32_t> (source.inputChannelBitmap)) + "#" + juce::String (productId) + "#"
           + escapeText (displayName) + "#" + escapeText (versionLabel.getText()) + "#" + escapeText (serialNumber);
}

// Reads the registry first and, for a transmitter channel, lets the session's record replace
// version, product and availability. The product is settled before updateTitle, which counts
// devices by it. When the registry does not list the device, version text and warning stay as they
// were and only the overlay and title are refreshed.
void AudioDevice::update()
{
    const auto info = hidDevices.getDeviceInfo (source.uid.deviceId);
    bool unavailable = ! info.has_value();

    if (info)
    {
        auto version = versionOf (*info);
        auto foundProductId = info->productId;
        const bool updateAvailable = isFirmwareUpdateAvailable (source.uid.deviceId, hidDevices);

        if (isTransmitterChannel (source))
        {
            if (const auto* record = findRecord (deviceSession, source))
            {
                version = transmitterVersion (deviceSession, source);
                foundProductId = record->wireless.productId.get();
                // A connected transmitter still counts as unavailable while its firmware is
                // outdated.
                unavailable = ! deviceSession.isTransmitterConnected (source.uid) || deviceSession.isTransmitterFirmwareOutdated (source.uid);
            }
            else
            {
                // Without its transmitter the channel keeps showing the last version it had.
                auto shown = versionLabel.getText();
                // Turns VERSION 1.4.12 back into 1.4.12 for fromString; versionText adds the
                // prefix again further down.
                if (shown.startsWith (versionPrefix()))
                    shown = shown.substring (versionPrefix().length());
                version = FirmwareVersion::fromString (shown);
                foundProductId = productId;
                unavailable = true;
            }
        }

        if (foundProductId != productId)
        {
            // Only a name that is still the standard one for the old product is replaced; a name
            // that differs is kept. The comparison needs the old productId, so it comes before the
            // assignment.
            if (displayName == InputSources::getSourceDisplayName (hidDevices, source, productId))
                displayName = InputSources::getSourceDisplayName (hidDevices, source, foundProductId);
            productId = foundProductId;
            updatePicture (assigned.get());
        }

        const bool updateMode = isUsbDeviceInUpdateMode (info->vendorId, info->productId);
        warningBadge.setVisible (updateAvailable || updateMode);

        const bool updating = firmwareUpdater.deviceId.get() == source.uid.deviceId;
        versionLabel.setText (updating ? juce::translate ("UPDATING") : versionText (version), juce::dontSendNotification);
        versionLabel.setColour (juce::Label::textColourId,
                                updateAvailable || updating || updateMode ? juce::Colour (warningArgb) : getPaletteColour (8));
    }

    updateTitle();
    unavailableOverlay.setVisible (unavailable);
}

// Numbers wireless devices of the same product by ascending device id. With ids 12, 7 and 20 the
// sorted list is 7, 12, 20, so device 12 stands at index 1 and gets (2). There is no suffix for a
// single device, nor when the source's own id is not among those found.
void AudioDevice::updateTitle()
{
    juce::String suffix;

    if (isWirelessFamily (productId))
    {
        std::vector<std::int32_t> ids;
        for (const int id : hidDevices.getDeviceIds())
            if (const auto info = hidDevices.getDeviceInfo (id); info && info->productId == productId)
                ids.push_back (static_cast<std::int32_t> (id));
        std::sort (ids.begin(), ids.end());

        const auto at = std::find (ids.begin(), ids.end(), source.uid.deviceId);
        if (at != ids.end() && ids.size() > 1)
            suffix = juce::String::formatted (" (%d)", static_cast<int> (at - ids.begin()) + 1);
    }

    // The shortening and the suffix go into title alone, so displayName stays whole for the drag
    // description and for the name comparison in update.
    title = displayName.contains ("Betrin") ? juce::String ("Betrin") : displayName;
    title << suffix;
    repaint();
}

void AudioDevice::updatePicture (bool isAssigned)
{
    const bool transmitterPicture = isOneOf (productId, { 70, 88, 97, 106, 125, 129 }) && source.uid.kind != receiverKind;
    productPicture = ProductPictures::getProductImageForRole (productId, source.inputChannelBitmap, transmitterPicture, 0xFFFF);

    // The unassigned picture lies on the near-black tile, where black would be lost. The assigned
    // one lies on the highlight square and keeps its black.
    if (! isAssigned && productId == consoleProductId)
        productPicture = recoloured (std::move (productPicture), juce::Colour (0xff000000), juce::Colour (0xffffffff));

    repaint();
}

// The signals come for other devices too, so only a matching device id and input get through:
// first channel for bitmap 1, second for bitmap 2. The source's own kind is not compared.
void AudioDevice::transmitterChanged (const BaseSessionInfo::UID& uid)
{
    if (uid.deviceId == source.uid.deviceId
        && ((uid.kind == DeviceKind::firstChannel && source.inputChannelBitmap == 1)
            || (uid.kind == DeviceKind::secondChannel && source.inputChannelBitmap == 2)))
        update();
}

void AudioDevice::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff181818));
    g.fillRoundedRectangle (bounds, 4.0f);

    if (! device)
    {
        const auto w = bounds.getWidth();
        // Centres the 30 wide icon: a tile 102 wide gives x = (102 - 30) / 2 = 36.
        drawFitted (g, assigned.get() ? genericIconAssigned.get() : genericIcon.get(), { (w - 30.0f) / 2.0f, 18.0f, 30.0f, 30.0f });

        const auto fallback = juce::translate ("AUDIO_DEVICE");
        const auto text = displayName.isEmpty() ? fallback : displayName;
        const bool isFallback = text == fallback;
        g.setColour (juce::Colour (0xffd9d9d9));
        g.setFont (getUIFontForPointHeight (14.0f, 0));
        // The fallback text gets margins of 15 on each side and a name only 5, so at width 102
        // they wrap at 72 and 92. The 71 is the baseline of the first line, not its top.
        g.drawMultiLineText (text, isFallback ? 15 : 5, 71, isFallback ? getWidth() - 30 : getWidth() - 10,
                             juce::Justification::centred, 0.1f);
        return;
    }

    auto square = pictureSquare;
    if (assigned.get())
    {
        g.setColour (highlightColour);
        g.fillRoundedRectangle (square, 4.0f);
    }
    else if (productId == consoleProductId)
    {
        drawFitted (g, wordmark.get(), wordmarkBounds);
        square = consolePictureSquare;
    }

    // An override icon wins over the product picture. The inset of 7 on each side leaves 32 of the
    // usual 46, or 22 of the 36 used below the wordmark.
    drawFitted (g, overrideIcon != nullptr ? overrideIcon.get() : productPicture.get(), square.reduced (7.0f));

    g.setColour (juce::Colours::white);
    g.setFont (getUIFontForPointHeight (14.0f, 0));
    g.drawText (overrideTitle.isNotEmpty() ? overrideTitle : title, titleBounds, juce::Justification::centred, false);
}

void AudioDevice::resized()
{
    if (! device)
        return;

    versionLabel.setBounds (versionBounds);
    warningBadge.setBounds (warningBounds);
    unavailableOverlay.setBounds (getLocalBounds().reduced (1));
    if (channelBadge != nullptr)
        channelBadge->setBounds (badgeBounds (productId));
}

void AudioDevice::mouseDown (const juce::MouseEvent&)
{
    // Reset before the early return, because a fixed input can be dragged as well.
    dragStarted = false;
    if (! device)
        return;

    // A tile showing the warning asks for the firmware window instead of flashing; mouseDrag
    // refuses to drag it too.
    if (warningBadge.isVisible())
    {
        if (! source.hasNoDevice())
            firmwareWatcher.firmwareWindowRequested();
        return;
    }

    if (hidDevices.getDeviceInfo (source.uid.deviceId))
    {
        flashDeviceLed (deviceSession, source, true);
        startTimer (flashMs);
    }
}

// Runs flashMs after a press. If a button is still held over the tile or one of its children, the
// LED stays lit and mouseUp takes over; if it was released or has moved off the tile, the LED goes
// out now. The timer stops either way, so it fires once per press.
void AudioDevice::timerCallback()
{
    for (const auto& input : juce::Desktop::getInstance().getMouseSources())
    {
        const auto* under = input.getComponentUnderMouse();
        if (input.isDragging() || input.getCurrentModifiers().isAnyMouseButtonDown())
            if (under != nullptr && (under == this || isParentOf (under)))
            {
                // Held: the release lowers the request.
                stopTimer();
                return;
            }
    }

    flashDeviceLed (deviceSession, source, false);
    stopTimer();
}

// A shorter press is left to timerCallback, so even a quick click lights the LED for the full
// flashMs.
void AudioDevice::mouseUp (const juce::MouseEvent& e)
{
    // Both times from the event: the windowing system's event clock runs apart from the wall clock.
    if (device && e.getLengthOfMousePress() >= flashMs)
        flashDeviceLed (deviceSession, source, false);
}

// Called again with each movement, so dragStarted limits a press to one drag. A mere tremble of
// the hand does not count as dragging.
void AudioDevice::mouseDrag (const juce::MouseEvent& e)
{
    // isEnabled is also false while the parent is disabled.
    if (! e.mouseWasDraggedSinceMouseDown() || ! isEnabled() || dragStarted || (device && warningBadge.isVisible()))
        return;

    const auto description = getDragDescription();
    dragStarted = true;

    auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    // At 60 percent opacity the slot under the dragged picture stays visible.
    image.multiplyAllAlphas (0.6f);
    // The true lets the drag leave this window for another JUCE window of the application.
    startDragging (juce::var (description), this, juce::ScaledImage (image, 1.0), true, nullptr, nullptr);
}
