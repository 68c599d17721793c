/*
 * Rebuilds a list entry's tile whenever its source changes and turns the pairing state in the
 * receiver's record into an icon, a text and a link. A change of source drops the old tile and
 * subscription, builds a new tile and subscribes to the pairing slot of the new source, if it has
 * one. A press on the link only writes that slot; the slot's changed signal then leads back to
 * updatePairingState, so the display follows the record and not the click. The slot is looked up
 * anew for each use instead of being kept as a pointer.
 */
#include "AvailableAudioDevice.h"

#include "AssignmentIcons.h"

#include <app/shell/InterfaceFonts.h>
#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <firmware/catalogue/FirmwareUpdateCheck.h>
#include <hid/HidDevices.h>
#include <sync/StringConstants.h>

namespace
{
using PairingState = WirelessDeviceTypes::PairingState;

/** The receiver kind of the receivers whose transmitters pair from the computer; 0 for others. */
std::int32_t pairingReceiverKind (std::uint16_t productId)
{
    switch (productId)
    {
        case 70: return 5;
        case 88: return 8;
        case 97: return 11;
        default: return 0;
    }
}
} // namespace

AvailableAudioDevice::AvailableAudioDevice (HidDevices& registry, FirmwareUpdater& updater, FirmwareWatcher& watcher, Session& session)
    : hidDevices (registry), firmwareUpdater (updater), firmwareWatcher (watcher), deviceSession (session)
{
    // The overlay covers the whole entry, so it has to let the mouse through to what lies beneath
    // it.
    disabledOverlay.setInterceptsMouseClicks (false, false);
    addChildComponent (disabledOverlay);

    pairingLabel.setComponentID (Consts::ignoreEnablementId);
    pairingLabel.setFont (getUIFontForPointHeight (10.0f, 0));
    pairingLabel.setColour (juce::Label::textColourId, juce::Colour (pairingLinkArgb));
    pairingLabel.setJustificationType (juce::Justification::centredRight);
    pairingLabel.addMouseListener (this, false);
    addChildComponent (pairingLabel);

    sourceConnection = source.changed.connect ([this] (const ChannelUID& s) { sourceChanged (s); });
}

AvailableAudioDevice::~AvailableAudioDevice()
{
    pairingLabel.removeMouseListener (this);
}

void AvailableAudioDevice::sourceChanged (const ChannelUID& newSource)
{
    // Dropped first because it belongs to the old source's receiver. A new source without a
    // pairing slot makes no connection below, and the old one would go on updating this entry.
    pairingConnection.disconnect();
    if (tile != nullptr)
        removeChildComponent (tile.get());
    tile.reset();

    tile = AudioDevice::createForSource (newSource, hidDevices, firmwareUpdater, firmwareWatcher, deviceSession);
    tile->setComponentID (Consts::availableAudioUidPrefix);
    tile->addMouseListener (this, true);
    addAndMakeVisible (*tile);
    // The tile was just added on top of its siblings, so both are raised again, the label last to
    // keep the link above the dimming.
    disabledOverlay.toFront (false);
    pairingLabel.toFront (false);

    if (auto* slot = pairingSlot())
    {
        pairingConnection = slot->changed.connect ([this] (PairingState) { updatePairingState(); });
        // The connection reports later changes only, so the present state has to be shown once
        // here.
        updatePairingState();
    }

    // The entry's own size has not changed, so nothing else would give the new tile its bounds.
    resized();
    repaint();
}

DeviceState* AvailableAudioDevice::findPairingReceiver() const
{
    // The source names a transmitter, but its pairing state is kept by the receiver, which has the
    // same device id and another kind. For device id 3 with product id 88 the record looked up is
    // { 3, 8 }.
    const auto& s = source.get();
    const auto info = hidDevices.getDeviceInfo (s.uid.deviceId);
    if (! info)
        return nullptr;

    const auto kind = pairingReceiverKind (info->productId);
    if (kind == 0)
        return nullptr;

    // Only the receiver's own record: the session's shared default record is never written.
    auto* record = deviceSession.findActiveDeviceState ({ s.uid.deviceId, kind });
    return record != nullptr && record->deviceId == s.uid.deviceId && record->kind == kind ? record : nullptr;
}

LocalProperty<WirelessDeviceTypes::PairingState>* AvailableAudioDevice::pairingSlot() const
{
    auto* receiver = findPairingReceiver();
    if (receiver == nullptr)
        return nullptr;
    // The source's kind picks the transmitter: firstChannel takes the first slot, any other kind
    // the second.
    return source.get().uid.kind == DeviceKind::firstChannel ? &receiver->wireless.tx1Pairing : &receiver->wireless.tx2Pairing;
}

void AvailableAudioDevice::updatePairingState()
{
    // These defaults describe the plain tile. They are written to it at the end even when no state
    // applies, so an earlier pairing icon or text does not stay behind.
    std::unique_ptr<juce::Drawable> icon;
    juce::String stateText;
    bool versionShown = true;

    const auto deviceId = source.get().uid.deviceId;
    auto* slot = pairingSlot();
    if (slot != nullptr && hidDevices.getDeviceInfo (deviceId) && ! isFirmwareUpdateAvailable (deviceId, hidDevices))
    {
        const auto showLink = [this] (const char* key) {
            pairingLabel.setText (juce::translate (key), juce::dontSendNotification);
            pairingLabel.setVisible (true);
        };
        const auto showState = [&] (const char* key) {
            icon = AssignmentIcons::pairing();
            stateText = juce::translate (key);
            versionShown = false;
        };

        // A paired transmitter has two looks: "Disconnected" when the session finds no active
        // record for it, otherwise its usual picture, title and version. Both offer "Unpair".
        const auto hasRecord = deviceSession.findActiveDeviceState (source.get().uid) != nullptr;
        switch (slot->get())
        {
            case PairingState::notPaired: showState ("Unpaired"); showLink ("Pair"); break;
            case PairingState::pairing: showState ("Pairing..."); showLink ("Unpair"); break;
            case PairingState::paired:
                if (! hasRecord)
                    showState ("Disconnected");
                showLink ("Unpair");
                break;
            default: break;
        }
    }

    if (tile != nullptr)
    {
        tile->overrideIcon = std::move (icon);
        tile->overrideTitle = stateText;
        tile->repaint();
        tile->versionLabel.setVisible (versionShown);
    }
}

void AvailableAudioDevice::mouseDown (const juce::MouseEvent& e)
{
    // This entry also listens to the tile and its children and gets presses on its own frame; only
    // those on the link may change the pairing.
    if (e.eventComponent != &pairingLabel)
        return;

    auto* slot = pairingSlot();
    if (slot == nullptr)
        return;

    // A press while pairing is under way goes back to notPaired, just as unpairing does.
    switch (slot->get())
    {
        case PairingState::notPaired: slot->set (PairingState::pairing); break;
        case PairingState::pairing:
        case PairingState::paired: slot->set (PairingState::notPaired); break;
        default: break;
    }
}

void AvailableAudioDevice::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void AvailableAudioDevice::resized()
{
    const int w = getWidth(), h = getHeight();
    disabledOverlay.setBounds (0, 0, w, h);
    // Leaves one pixel of the white frame on each side: an entry 104 wide holds a tile 102 wide.
    // The lower limit keeps the size from going negative before the entry has been laid out.
    if (tile != nullptr)
        tile->setBounds (1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2));
    pairingLabel.setBounds (0, 0, w, juce::jmin (h, 21));
}

void AvailableAudioDevice::enablementChanged()
{
    disabledOverlay.setVisible (! isEnabled());
}
