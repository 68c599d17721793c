/*
 * Keeps a device channel's strip in step with its device: presence, picture, battery, alert,
 * firmware warning and pairing. The constructor connects the channel's signals to the refresh
 * methods, then calls those methods once, so the first state takes the same path as later changes.
 * A change of presence reaches furthest, since it also redoes colours and pairing and decides
 * whether the channel button is enabled. The disconnected panel and the pairing row share the area
 * below the top 30 px, and refreshPairing picks the cable picture or the row. The overrides for
 * colours, link button and layout adjust what the base class has just set.
 */
#include "MicrophoneStrip.h"

#include <ui/pads/StripChannelProductId.h>

#include <app/shell/ProductPictures.h>
#include <devices/session/DeviceKinds.h>
#include <devices/session/DeviceState.h>

#include <MixoraResources.h>

namespace
{
std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<std::size_t> (size));
}

constexpr std::uint16_t consoleProduct = 85;
// Both masks are compared with the channel's whole input bitmap, so a bitmap with any further bit
// set matches neither.
constexpr std::uint32_t consolePairMask = 96;
constexpr std::uint32_t consoleUsbMask = 384;
constexpr std::uint16_t ownHeadphoneMixProduct = 53;

// Decides which kinds get a battery gauge: 6 and 8 pass, while 2, 7 and 22 do not.
bool isWirelessKind (std::int32_t kind) noexcept
{
    return kind >= 3 && kind <= 21 && kind != 7;
}

/** The receiver kind a pairing row names, by the receiver's product; 0 for any other product. */
std::int32_t receiverKind (std::uint16_t productId) noexcept
{
    switch (productId)
    {
        case 70: return 5;
        case 88: return 8;
        case 97: return 11;
        case 106: return 13;
        default: return 0;
    }
}

// Button picture size for the console's USB channel, chosen by the attached product. An unlisted
// product, including the 0xffff that stands for none, gets 33, the size refreshIcon gives the
// console's other channels.
int consoleUsbImageSize (int attached) noexcept
{
    switch (attached)
    {
        case 21: return 55;
        case 26: case 28: return 50;
        case 42: case 70: case 88: case 97: case 106: case 112: case 125: case 129: return 45;
        case 51: case 74: case 84: return 60;
        case 53: case 62: return 65;
        default: return 33;
    }
}
} // namespace

//==============================================================================
MicrophoneStrip::DisconnectedPanel::DisconnectedPanel (LocalProperty<bool>& awaitingDevice)
    : picture (juce::Drawable::createFromImageData (MixoraResources::UnpluggedCable_svg,
                                                    static_cast<std::size_t> (MixoraResources::UnpluggedCable_svgSize)))
{
    // Only the black parts of the drawing are recoloured; black would hardly show on the dark
    // background that paint fills in.
    if (picture != nullptr)
        picture->replaceColour (juce::Colour (0xff000000), juce::Colour (0xffc4c4c4));
    // Being opaque obliges paint to cover the whole area, which its fillAll does first.
    setOpaque (true);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff808080));
    addChildComponent (progressBar);

    connections.emplace_back (showPicture.changed.connect ([this] (bool) { repaint(); }));
    connections.emplace_back (awaitingDevice.changed.connect ([this] (bool awaiting) { progressBar.setVisible (awaiting); }));
    // Takes the value as it is now; the connection above deals with later changes.
    progressBar.setVisible (awaitingDevice.get());
}

void MicrophoneStrip::DisconnectedPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff171717));
    if (showPicture.get() && picture != nullptr)
        picture->drawWithin (g, juce::Rectangle<float> ((float) (getWidth() - 42) / 2.0f, (float) (getHeight() - 10) / 2.0f, 42.0f, 10.0f),
                             juce::RectanglePlacement::centred, 1.0f);
}

void MicrophoneStrip::DisconnectedPanel::resized()
{
    // Starts 25 px below the cable's top edge; the cable is 10 px high, so 15 px stay free between
    // the two.
    progressBar.setBounds ((getWidth() - 60) / 2, (getHeight() - 10) / 2 + 25, 60, 10);
}

//==============================================================================
MicrophoneStrip::BatteryIndicator::BatteryIndicator (LocalProperty<std::uint8_t>& levelToShow)
    : level (levelToShow),
      outline (picture (MixoraResources::BatteryOutline_svg, MixoraResources::BatteryOutline_svgSize)),
      fill (picture (MixoraResources::BatteryFill_svg, MixoraResources::BatteryFill_svgSize))
{
    setInterceptsMouseClicks (false, false);
    connection = level.changed.connect ([this] (std::uint8_t) { repaint(); });
}

void MicrophoneStrip::BatteryIndicator::paint (juce::Graphics& g)
{
    if (outline != nullptr)
        outline->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

    // The level is a byte and can hold up to 255; without the cap the fill could run past the
    // outline. At 0 the outline alone is drawn.
    const int percent = juce::jmin (100, static_cast<int> (level.get()));
    if (percent == 0 || fill == nullptr)
        return;
    // The fill keeps 2 px clear on every side, plus 2 px for the nub. At the strip's 25 by 14 px
    // that leaves 19 by 10, so a level of 50 draws a bar 9.5 px wide.
    const float h = (float) juce::jmax (getHeight() - 4, 0);
    float w = (float) juce::jmax (getWidth() - 4, 0);
    w -= juce::jmin (w, 2.0f);   // the terminal nub is not filled
    fill->drawWithin (g, { 2.0f, 2.0f, (float) percent / 100.0f * w, h }, juce::RectanglePlacement::stretchToFit, 1.0f);
}

//==============================================================================
MicrophoneStrip::MicrophoneStrip (MixoraSession::AudioDeviceChannel& channelToShow, MeterLevels levels, Mixer& mixerToUse,
                                  MultiTrackRecorder& recorderToUse, MixoraSession& sessionToUse, HidDevices& registry,
                                  MenuSignal& menuSignal, int type, LocalProperty<int>& attachedProduct)
    : Strip (channelToShow, levels, mixerToUse, recorderToUse, sessionToUse, type, nullptr),
      deviceChannel (channelToShow),
      hidDevices (registry),
      mainMenuSelected (menuSignal),
      attachedProductId (attachedProduct),
      badge (picture (MixoraResources::AlertBadge_svg, MixoraResources::AlertBadge_svgSize)),
      consoleLabel (picture (MixoraResources::ConsoleLabel_svg, MixoraResources::ConsoleLabel_svgSize)),
      absentPanel (channelToShow.waitingForDevice),
      pairingRow (channelToShow, sessionToUse)
{
    setOpaque (true);
    addChildComponent (absentPanel);
    addChildComponent (pairingRow);
    // Lets presses on the icon fall through to the strip, whose mouseDown opens the firmware
    // window.
    warningIcon.setInterceptsMouseClicks (false, false);
    addChildComponent (warningIcon);
    addChildComponent (*badge);
    consoleLabel->setAlpha (0.45f);
    addChildComponent (*consoleLabel);

    // Ties the strip's headphone index to the channel's in both directions. The channel outlives
    // the strip, so the destructor has to undo this.
    bindBothWays (deviceChannel.headphoneIndex, headphoneIndex);

    connections.emplace_back (deviceChannel.connected.changed.connect ([this] (bool present) { onPresentChanged (present); }));
    connections.emplace_back (deviceChannel.updateAvailable.changed.connect ([this] (bool required) { onFirmwareRequiredChanged (required); }));
    connections.emplace_back (deviceChannel.alert.changed.connect ([this] (bool alert) { showAlert (alert); }));
    connections.emplace_back (deviceChannel.product.changed.connect ([this] (std::uint16_t) { refreshIcon(); }));
    connections.emplace_back (session.getDeviceAccess().deviceListChanged.connect ([this] (BaseSessionInfo::UID) { refreshPairing(); }));
    // Presence has not changed here, but onPresentChanged also works out whether the button is
    // enabled, and for the console's USB channel that depends on the attached product.
    connections.emplace_back (attachedProductId.changed.connect ([this] (int) {
        refreshIcon();
        onPresentChanged (deviceChannel.connected.get());
    }));

    // The uid is rewritten while a new session settles; the strip follows it once that is over.
    juce::Component::SafePointer<MicrophoneStrip> self (this);
    // The strip can be deleted within these 50 ms, for example when the mixer row is rebuilt,
    // hence the SafePointer. The inner lambda can hold a plain pointer because uidConnection
    // belongs to the strip and is disconnected in its destructor.
    juce::Timer::callAfterDelay (50, [self] {
        if (self == nullptr)
            return;
        self->uidConnection = self->deviceChannel.uid.changed.connect ([s = self.getComponent()] (const ChannelUID&) {
            s->refreshIcon();
            s->refreshPairing();
        });
    });

    onPresentChanged (deviceChannel.connected.get());
    refreshPairing();
    warningIcon.setVisible (deviceChannel.updateAvailable.get());
    showAlert (deviceChannel.alert.get());
    refreshIcon();

    // Each call puts its component on top of the ones before, so the order of the list is the
    // stacking order, with the badge uppermost. Without it the opaque absentPanel would cover the
    // children that the base class had added earlier.
    for (juce::Component* c : { static_cast<juce::Component*> (&nameLabel), static_cast<juce::Component*> (&channelButton),
                                static_cast<juce::Component*> (disabledOverlay.get()), static_cast<juce::Component*> (&disableButton),
                                static_cast<juce::Component*> (removeButton.get()), static_cast<juce::Component*> (&pairingRow),
                                static_cast<juce::Component*> (&warningIcon), static_cast<juce::Component*> (badge.get()) })
        if (c != nullptr)
            c->toFront (false);

    lookAndFeelChanged();
}

// Cuts the ties to the channel and the session before the members go, so that no signal reaches a
// strip that is partly destroyed.
MicrophoneStrip::~MicrophoneStrip()
{
    unbindBothWays (deviceChannel.headphoneIndex, headphoneIndex);
    uidConnection.disconnect();
    connections.clear();
    batteryIndicator.reset();
}

// Also called with an unchanged value, so it works everything out afresh instead of assuming that
// presence has flipped.
void MicrophoneStrip::onPresentChanged (bool present)
{
    refreshColours();
    refreshPairing();
    absentPanel.setVisible (! present);

    const auto uid = deviceChannel.uid.get();
    const bool isConsole = uid.uid.kind == DeviceKind::console;
    // A console channel with bitmap 96 stays disabled even while present. One with bitmap 384 also
    // needs an attached product that isStripChannelProductId accepts.
    bool enable = present && ! (isConsole && uid.inputChannelBitmap == consolePairMask);
    if (isConsole && uid.inputChannelBitmap == consoleUsbMask)
        enable = enable && isStripChannelProductId (static_cast<std::uint16_t> (attachedProductId.get()));
    channelButton.setEnabled (enable);

    // The gauge refers to a level inside the device's record, so it is dropped and made again from
    // the record found now. Without a record there is no gauge. The call to resized is needed
    // because the gauge gets its bounds nowhere else.
    if (batteryIndicator != nullptr)
    {
        removeChildComponent (batteryIndicator.get());
        batteryIndicator.reset();
    }
    if (present && isWirelessKind (uid.uid.kind))
        if (auto* record = session.getDeviceAccess().findDeviceState (uid.uid))
        {
            batteryIndicator = std::make_unique<BatteryIndicator> (record->wireless.batteryLevel);
            addAndMakeVisible (*batteryIndicator);
            resized();
        }

    // A channel whose button is disabled must not stay selected, so the selection is dropped
    // before notify is called.
    if (selected.get() && ! channelButton.isEnabled())
        selected.set (false);
    selected.notify();
}

// Picks picture and size from three inputs: product, input bitmap and attached product. For
// product 85 with bitmap 384 and attached product 51 the size is 60; with bitmap 96 it is 33
// whatever is attached. Other products use 45.
void MicrophoneStrip::refreshIcon()
{
    const auto product = deviceChannel.product.get();
    const auto bitmap = deviceChannel.uid.get().inputChannelBitmap;
    const int attached = attachedProductId.get();
    setIcon (ProductPictures::getProductImageForRole (product, bitmap, false, static_cast<std::uint16_t> (attached)));

    int size = 45;
    if (product == consoleProduct)
        size = bitmap == consoleUsbMask ? consoleUsbImageSize (attached) : 33;
    channelButton.setImageSize (size);
    channelButton.repaint();
    consoleLabel->setVisible (product == consoleProduct);
}

// Shows the pairing row only while the channel is away, no firmware update is called for and the
// device found under the channel's id is a known receiver. Any other case, including a device that
// is not found, shows the cable picture instead.
void MicrophoneStrip::refreshPairing()
{
    const auto uid = deviceChannel.uid.get();
    const auto info = hidDevices.getDeviceInfo (uid.uid.deviceId);
    const std::int32_t kind = info.has_value() ? receiverKind (info->productId) : 0;
    const bool showRow = ! deviceChannel.connected.get() && ! deviceChannel.updateAvailable.get() && kind != 0;

    // The properties here are written only when the value differs, so a device list signal that
    // changes nothing for this strip does not disturb their listeners.
    if (absentPanel.showPicture.get() != ! showRow)
        absentPanel.showPicture.set (! showRow);
    const bool second = uid.uid.kind != DeviceKind::firstChannel;
    if (pairingRow.secondTransmitter.get() != second)
        pairingRow.secondTransmitter.set (second);

    // Keeps the channel's device id but takes the receiver's own kind: product 88 gives kind 8.
    // With the row hidden it is the invalid id, so the row keeps no receiver from before.
    const BaseSessionInfo::UID receiver = showRow ? BaseSessionInfo::UID { uid.uid.deviceId, kind } : BaseSessionInfo::UID::invalid();
    if (pairingRow.deviceUid.get() != receiver)
        pairingRow.deviceUid.set (receiver);
    pairingRow.setVisible (showRow);
}

void MicrophoneStrip::onFirmwareRequiredChanged (bool required)
{
    // The pairing row depends on the channel's updateAvailable too: a required update hides it.
    refreshPairing();
    warningIcon.setVisible (required);
}

void MicrophoneStrip::showAlert (bool alert)
{
    badge->setVisible (alert);
    if (faderLook.redThumb.get() != alert)
        faderLook.redThumb.set (alert);
    resized();
    repaint();
}

void MicrophoneStrip::refreshColours()
{
    // The base sets the normal colours first; for an absent device the overlay and the colour
    // without saturation then replace them.
    Strip::refreshColours();
    if (! deviceChannel.connected.get())
    {
        disabledOverlay->setVisible (true);
        channelButton.setFillColour (deviceChannel.colour.get().withSaturation (0.0f));
        channelButton.repaint();
    }
}

// Locks the fader and hides the link button when a product 53 strip is viewed in its own headphone
// mix. Headphone index 0 belongs to mix 1, so index 2 is locked while mix 3 is selected and
// editable in the others.
void MicrophoneStrip::showLinkButton()
{
    Strip::showLinkButton();
    const bool editable = ! (deviceChannel.product.get() == ownHeadphoneMixProduct
                             && static_cast<int> (session.selectedMix.get()) == deviceChannel.headphoneIndex.get() + 1);
    fader.setEnabled (editable);
    // Can only hide the button, never show it, so a base class decision to hide it stands.
    linkButton.setVisible (linkButton.isVisible() && editable);
    matchStreamButton.setAlpha (editable ? 1.0f : 0.5f);
}

// While the warning shows, a press anywhere in the strip lower than 30 px counts as a press on it,
// not just one on the icon, and the base class does not see it. While the device is away other
// presses are ignored.
void MicrophoneStrip::mouseDown (const juce::MouseEvent& e)
{
    if (warningIcon.isVisible() && juce::roundToInt (e.position.y) > warningPressBelow)
    {
        mainMenuSelected (MainMenuOption::firmwareUpdates);
        return;
    }
    if (! absentPanel.isVisible())
        Strip::mouseDown (e);
}

void MicrophoneStrip::resized()
{
    // Has to come first: the gauge below is placed from the channel button's bounds, which the
    // base layout sets.
    Strip::resized();
    const int w = getWidth(), h = getHeight();

    badge->setTransformToFit ({ 91.0f, 47.0f, 28.0f, 28.0f }, juce::RectanglePlacement::centred);
    consoleLabel->setTransformToFit ({ 44.0f, 22.0f, 61.0f, 7.0f }, juce::RectanglePlacement::centred);

    const int t = juce::jmin (h, 30);
    absentPanel.setBounds (0, t, w, h - t);
    pairingRow.setBounds ((w - 60) / 2, t + (h - t - 80) / 2, 60, 80);

    const int a = h - t;
    const int m = juce::jmin (a, 100);
    // Half of k is the gap above the 13 px high icon. With 23 px or more to spare the gap is 5, so
    // a strip 400 high has the icon at 30 + 100 + 5 = 135. With 20 to spare k is 7 and the gap 3,
    // which keeps the icon inside the strip.
    const int k = a - m < 23 ? a - m - 13 : 10;
    warningIcon.setBounds ((w - 20) / 2, t + m + k / 2, 20, 13);

    if (batteryIndicator != nullptr)
    {
        const auto button = channelButton.getBounds();
        // Puts the middle of the 14 px high gauge 40 px below the middle of the button.
        batteryIndicator->setBounds (button.getX() + (button.getWidth() - 25) / 2, button.getCentreY() - 7 + 40, 25, 14);
    }
}
