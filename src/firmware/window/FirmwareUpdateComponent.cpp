/*
 * Lists the devices and transmitters that can be updated and runs their updates one at a time.
 * Device and channel signals lead to refresh(), which rebuilds the rows; row requests and "Update
 * All" fill a queue that startNext() works off. The signals of the updater, backup and resetter
 * then carry the current device through its stages, matched to its row by currentDeviceId.
 * endCurrentOperation() closes a device's turn and starts the next. An id of -1 in all three
 * workers means idle, and only then may the list be rebuilt.
 */
#include "FirmwareUpdateComponent.h"

#include "FirmwareUpdateItem.h"
#include "FirmwareUpdateItemWireless.h"
#include "FirmwareUpdateItemWithBattery.h"
#include "FirmwareUpdateLookAndFeel.h"
#include "WirelessWarning.h"

#include <app/shell/InterfaceFonts.h>
#include <app/shell/ProductPictures.h>
#include <devices/session/DeviceKinds.h>
#include <devices/session/Session.h>
#include <devices/wireless/WirelessTxThruDevice.h>
#include <firmware/GenericFirmwareUpdater.h>
#include <firmware/Penrik2BackUp.h>
#include <firmware/Penrik2FactoryResetter.h>
#include <firmware/catalogue/DeviceCatalogue.h>
#include <firmware/catalogue/FirmwareDataOTA.h>
#include <firmware/catalogue/FirmwareUpdateCheck.h>
#include <hid/HidDevices.h>
#include <hid/HidProductFamily.h>
#include <sync/SupportedUsbDevice.h>

#include <BuildSettings.h>

#include <algorithm>

namespace
{
constexpr float textPoints = 14.0f;
constexpr int chargingCaseKind = 7;
// The header only forward-declares the two worker classes and so cannot name their nested State
// types. The finish handlers take plain ints, which are compared with these.
constexpr int backupFailedState = static_cast<int> (Penrik2BackUp::State::Failed);
constexpr int resetFailedState = static_cast<int> (Penrik2FactoryResetter::State::Failed);

/** Products whose minimum does not apply while their firmware is older than 0.3.0. */
bool minimumWaivedBelow030 (std::uint16_t productId) noexcept
{
    return productId == 105 || productId == 106 || productId == 125 || productId == 129;
}

FirmwareVersion versionOf (const HidDeviceInfo& info) noexcept
{
    return { info.firmwareVersion[0], info.firmwareVersion[1], info.firmwareVersion[2] };
}

void styleLabel (juce::Label& label, int style)
{
    label.setFont (getUIFontForPointHeight (textPoints, style));
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    label.setJustificationType (juce::Justification::centred);
}

void styleButton (juce::TextButton& button, juce::uint32 colour)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (colour));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}
} // namespace

FirmwareUpdateComponent::FirmwareUpdateComponent (Session& s, HidDevices& d, GenericFirmwareUpdater& u, Penrik2BackUp& b,
                                                  Penrik2FactoryResetter& r, LocalProperty<bool>& shownProperty,
                                                  LocalProperty<bool>& busyProperty, FirmwareDataOTA* firmware)
    : session (s), devices (d), updater (u), backup (b), resetter (r), firmwareData (firmware), shown (shownProperty),
      busy (busyProperty), warning (std::make_unique<WirelessWarning>()), lookAndFeel (std::make_unique<LookAndFeel>())
{
    // This already calls resized(), which uses warning, so warning has to be made in the
    // initialiser list.
    setSize (contentWidth, contentHeight);

    styleLabel (titleLabel, 1);
    styleLabel (subtitleLabel, 0);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (subtitleLabel);

    // The viewport must not delete listContent, which is a member; hence the false.
    listViewport.setViewedComponent (&listContent, false);
    listViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    listViewport.setScrollBarThickness (5);
    listViewport.getVerticalScrollBar().setLookAndFeel (lookAndFeel.get());
    addAndMakeVisible (listViewport);
    listContent.setVisible (true);

    styleButton (updateAllButton, updateAllColour);
    styleButton (closeButton, closeColour);
    updateAllButton.addListener (this);
    closeButton.addListener (this);
    addAndMakeVisible (updateAllButton);
    addAndMakeVisible (closeButton);

    warning->setLookAndFeel (lookAndFeel.get());
    // Added last, and hidden, so that it lies above the list and the buttons once it is shown.
    addChildComponent (*warning);

    lifeConnections.emplace_back (shown.changed.connect ([this] (bool isShown) { shownChanged (isShown); }));
    lifeConnections.emplace_back (busy.changed.connect ([this] (bool isBusy) { busyChanged (isBusy); }));
    lifeConnections.emplace_back (warning->continueRequested.connect ([this] { warningContinue(); }));
    // The updater knows nothing of rows, so its text goes to the row of the current device. With
    // currentDeviceId at -1 no row is found and the text is dropped.
    lifeConnections.emplace_back (updater.message.changed.connect ([this] (const juce::String& text) {
        if (auto* row = findItemByDeviceId (currentDeviceId))
            row->message.set (text);
    }));
    // No change signal has come yet, so the titles, the buttons and the session's flag are brought
    // in line with busy by hand.
    busyChanged (busy.get());

    setLookAndFeel (lookAndFeel.get());
    resized();
}

FirmwareUpdateComponent::~FirmwareUpdateComponent()
{
    // lookAndFeel is declared after the viewport and the warning and is therefore destroyed before
    // them. They have to let go of it first.
    listViewport.getVerticalScrollBar().setLookAndFeel (nullptr);
    warning->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    // The signals belong to objects that outlive this component. Cutting the connections before
    // the rows go keeps a late signal from reaching a handler that walks the list.
    while (! shownConnections.empty())
        shownConnections.pop_back();
    while (! lifeConnections.empty())
        lifeConnections.pop_back();

    updateAllButton.removeListener (this);
    closeButton.removeListener (this);
    removeChildComponent (warning.get());
    listContent.removeAllChildren();
    items.clear();
}

bool FirmwareUpdateComponent::isWirelessKind (std::int32_t kind) noexcept
{
    // Kind 7 lies between the two ranges and is left out, so a row of that kind alone does not
    // bring up the wireless warning.
    return (kind >= 3 && kind <= 6) || (kind >= 8 && kind <= 21);
}

FirmwareUpdateComponent::Item* FirmwareUpdateComponent::findItem (UID uid) const
{
    for (const auto& row : items)
        if (row->getUid() == uid)
            return row.get();
    return nullptr;
}

FirmwareUpdateComponent::Item* FirmwareUpdateComponent::findItemByDeviceId (int deviceId) const
{
    // -1 stands for no device, so a signal that arrives between operations matches no row.
    if (deviceId == -1)
        return nullptr;
    // Transmitter rows carry their receiver's device id. The receiver's row stands before them in
    // the list, so it is the one found here and the one that shows progress and failure.
    for (const auto& row : items)
        if (row->getUid().deviceId == deviceId)
            return row.get();
    return nullptr;
}

FirmwareVersion FirmwareUpdateComponent::latestVersionFor (std::uint16_t productId) const
{
    // An all-zero version means that nothing is known. The update service is asked first, then the
    // catalogue; for a product in neither, the zero version is returned.
    const FirmwareVersion latest = firmwareData != nullptr ? firmwareData->getLatestVersion (productId) : FirmwareVersion {};
    if (latest != FirmwareVersion {})
        return latest;
    if (const auto entry = findCatalogueEntry (productId))
        return entry->latest;
    return latest;
}

//==============================================================================
void FirmwareUpdateComponent::refresh()
{
    // A device may drop off and come back while it is worked on. Rebuilding then could remove the
    // very row that shows the operation, so the call is ignored until all three ids are back at
    // -1.
    if (updater.deviceId.get() != -1 || backup.deviceId.get() != -1 || resetter.deviceId.get() != -1)
        return;

    // The order matters: transmitter rows are placed behind the receiver rows made first, the
    // buttons depend on the state of all rows, and the list's height on their number.
    rebuildItems();
    updateTransmitterRows();
    updateButtons();
    resized();
}

void FirmwareUpdateComponent::connectRow (Item& row)
{
    row.updateRequested.connect ([this] (UID uid) { requestUpdate (uid); });
    row.eraseUpdateRequested.connect ([this] (UID uid) { confirmErase (uid); });
    row.backupAndUpdateRequested.connect ([this] (UID uid) { confirmBackup (uid); });
    // A battery level can change without a refresh, and a low one takes the row out of "Update
    // All".
    row.batteryLow.changed.connect ([this] (bool) { updateButtons(); });
}

void FirmwareUpdateComponent::rebuildItems()
{
    // Failed rows stay so that their outcome stays visible; queued rows stay until their turn, which
    // marks a device that left meanwhile failed.
    const auto isQueued = [this] (const UID& uid) { return std::find (queue.begin(), queue.end(), uid) != queue.end(); };
    for (auto it = items.begin(); it != items.end();)
    {
        // A row for device 4, say, goes once device 4 is absent, unless it is marked failed or
        // still waits in the queue. For a transmitter row the test looks at its receiver, whose id
        // it carries.
        if (! (*it)->failed.get() && ! isQueued ((*it)->getUid()) && ! devices.getDeviceInfo ((*it)->getUid().deviceId).has_value())
        {
            listContent.removeChildComponent (it->get());
            it = items.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (const int id : devices.getDeviceIds())
    {
        const auto info = devices.getDeviceInfo (id);
        if (! info.has_value())
            continue;

        const auto productId = info->productId;
        const FirmwareVersion latest = latestVersionFor (productId);
        const UID uid = makeDeviceUid (productId, id);

        // A row that exists is updated in place, which keeps its failure marks and its signal
        // connections. Only a new one is connected, so a request is not handled twice.
        auto* row = findItem (uid);
        if (row == nullptr)
        {
            std::unique_ptr<Item> made;
            // Products 105 and 106 get the plain row even if they count as wireless.
            if (isWirelessProductId (productId) && productId != 105 && productId != 106)
                made = std::make_unique<ItemWithBattery> (devices, uid, info->serialNumber, ProductPictures::getProductImage (productId));
            else
                made = std::make_unique<Item> (uid, info->serialNumber, ProductPictures::getProductImage (productId), 0, true, 0);

            row = made.get();
            items.push_back (std::move (made));
            connectRow (*row);
            listContent.addAndMakeVisible (*row);
        }

        const FirmwareVersion current = versionOf (*info);
        // Example: product 105 at 0.2.9 is not measured against its minimum at all, while at 0.3.0
        // it is. A product without a catalogue entry or without a minimum is never below it.
        bool belowMinimum = false;
        if (! (minimumWaivedBelow030 (productId) && current < FirmwareVersion { 0, 3, 0 }))
            if (const auto entry = findCatalogueEntry (productId); entry.has_value() && entry->minimum.has_value())
                belowMinimum = current < *entry->minimum;

        // Asks a wireless receiver over the radio: this may hold the message thread for a while.
        const bool available = isFirmwareUpdateAvailable (id, devices);

        // The name from the session replaces the product name only when no update is due and that
        // name is not empty.
        juce::String name = info->productName;
        if (! belowMinimum && ! available)
            if (const auto& stateName = session.getDeviceState (uid).name.get(); stateName.isNotEmpty())
                name = stateName;

        row->name.set (name);
        // Being below the minimum makes the update an erasing one: updaterFinished() reads this
        // flag and runs a factory reset after a successful update. Transmitters that may hold
        // recordings are offered a backup before it.
        row->resetAfterUpdate.set (belowMinimum);
        row->offerBackup.set (belowMinimum && isWirelessTxProductId (productId) && productId != Penrik2BackUp::nonRecordingTransmitter);
        row->updateAvailable.set (belowMinimum || available);
        row->currentVersion.set (current);
        row->latestVersion.set (latest);
        row->locked.set (busy.get());
        if (isWirelessRxProductId (productId))
            row->message.set ({});
    }

    // This pass also covers rows kept for absent devices, which the loop over present devices does
    // not reach.
    for (const auto& row : items)
        row->connected.set (devices.getDeviceInfo (row->getUid().deviceId).has_value());
}

std::unique_ptr<FirmwareUpdateComponent::Item> FirmwareUpdateComponent::takeTransmitterRow (std::list<std::unique_ptr<Item>>& previous,
                                                                                            std::int32_t receiverId, std::int32_t kind)
{
    // The channel decides which of the receiver's two transmitters is meant. If it is missing or
    // not connected, null is returned and an old row stays in previous, to be dropped by the
    // caller.
    auto* transmitter = session.findWirelessTransmitter (receiverId, kind == DeviceKind::secondChannel);
    if (transmitter == nullptr || ! transmitter->connected.get())
        return nullptr;

    const std::uint16_t productId = transmitter->transmitterProductId.get();
    const FirmwareVersion current = transmitter->firmwareVersion.get();
    const FirmwareVersion latest = latestVersionFor (productId);
    const UID uid { receiverId, kind };

    for (auto it = previous.begin(); it != previous.end(); ++it)
    {
        if ((*it)->getUid() == uid)
        {
            // Moved out before the erase, which would otherwise destroy the row. The component
            // itself lives on, still a child of listContent and with its connections intact.
            auto row = std::move (*it);
            previous.erase (it);
            row->currentVersion.set (current);
            row->latestVersion.set (latest);
            return row;
        }
    }

    // The row is identified by the receiver's id and the channel, not by an id of the
    // transmitter's own.
    auto row = std::make_unique<ItemWireless> (uid, ProductPictures::getProductImage (productId), productId);
    const auto* listed = findSupportedUsbDevice (BuildSettings::makerVendorId, productId);
    row->name.set (listed != nullptr ? listed->name : juce::String());
    row->currentVersion.set (current);
    row->latestVersion.set (latest);
    row->updateAvailable.set (session.isTransmitterFirmwareOutdated (uid));
    row->locked.set (busy.get());

    // Only this product gets an update connection here. The request carries the receiver's device
    // id, so the updater is pointed at the receiver.
    if (productId == ItemWireless::throughReceiverProductId)
    {
        row->updateRequested.connect ([this] (UID requested) { requestUpdate (requested); });
        row->resetAfterUpdate.set (false);
        row->updatesThroughReceiver.set (true);
    }

    listContent.addAndMakeVisible (*row);
    return row;
}

void FirmwareUpdateComponent::updateTransmitterRows()
{
    std::list<std::unique_ptr<Item>> previous;
    std::list<std::unique_ptr<Item>> ordered;

    // Splits the rows so that transmitters can be put back behind their receivers. Example:
    // receiver, first transmitter, other device becomes receiver and other device in ordered, with
    // the transmitter in previous; a new second transmitter then lands between the first and the
    // other device.
    for (auto& row : items)
        (DeviceKind::isTransmitterChannel (row->getUid().kind) ? previous : ordered).push_back (std::move (row));
    items.clear();

    for (auto& row : ordered)
    {
        // Read before the move, after which row is null.
        const UID uid = row->getUid();
        items.push_back (std::move (row));

        if (DeviceKind::isReceiver (uid.kind))
            for (const auto kind : { DeviceKind::firstChannel, DeviceKind::secondChannel })
                if (auto transmitterRow = takeTransmitterRow (previous, uid.deviceId, kind))
                    items.push_back (std::move (transmitterRow));
    }

    // Transmitter rows that follow no receiver any more, or whose transmitter left.
    for (auto& row : previous)
        listContent.removeChildComponent (row.get());
}

void FirmwareUpdateComponent::updateButtons()
{
    const bool isBusy = busy.get();
    // One suitable row is enough. A transmitter updated through its receiver counts without being
    // connected itself, and a row that needs a reset does not enable the button.
    const bool anyOffered = std::any_of (items.begin(), items.end(), [] (const std::unique_ptr<Item>& row) {
        return row->updateAvailable.get() && ! row->batteryLow.get() && ! row->resetAfterUpdate.get()
               && (row->connected.get() || row->updatesThroughReceiver.get()) && row->isActionable() && row->getBatteryState() != 1;
    });
    updateAllButton.setEnabled (! isBusy && anyOffered);
    closeButton.setEnabled (! isBusy);
}

void FirmwareUpdateComponent::busyChanged (bool isBusy)
{
    session.updateInProgress.set (isBusy);

    if (isBusy)
    {
        // The word is chosen when busy changes, from the worker that holds a device id at that
        // moment; the update is what remains when neither backup nor resetter does.
        const juce::String word = backup.deviceId.get() != -1     ? "Backup"
                                  : resetter.deviceId.get() != -1 ? "Factory Reset"
                                                                  : "Update";
        titleLabel.setText (word + " in Progress", juce::dontSendNotification);
        subtitleLabel.setText ("Please do not unplug any of your devices", juce::dontSendNotification);
    }
    else
    {
        titleLabel.setText ("Available Firmware Updates", juce::dontSendNotification);
        subtitleLabel.setText ("You may connect additional devices to check for updates.", juce::dontSendNotification);
    }

    for (const auto& row : items)
        row->locked.set (isBusy);
    updateButtons();
}

void FirmwareUpdateComponent::shownChanged (bool isShown)
{
    // Runs for showing and hiding alike. Opening the window therefore starts with fresh rows,
    // without old failure marks, and showing it twice cannot connect the handlers twice.
    listContent.removeAllChildren();
    items.clear();
    shownConnections.clear();

    if (! isShown)
        return;

    shownConnections.emplace_back (devices.deviceAdded.connect ([this] (int) { refresh(); }));
    shownConnections.emplace_back (devices.deviceRemoved.connect ([this] (int) { refresh(); }));
    shownConnections.emplace_back (updater.stateChanged.connect ([this] (FirmwareUpdater::State) { updaterStateChanged(); }));
    shownConnections.emplace_back (updater.finished.connect ([this] (FirmwareUpdater::State state) {
        updaterFinished (state == FirmwareUpdater::State::Failed);
    }));
    shownConnections.emplace_back (resetter.started.connect ([this] (Penrik2FactoryResetter::State) { resetStarted(); }));
    shownConnections.emplace_back (resetter.finished.connect ([this] (Penrik2FactoryResetter::State state) {
        resetFinished (static_cast<int> (state));
    }));
    shownConnections.emplace_back (backup.started.connect ([this] { backupStarted(); }));
    shownConnections.emplace_back (backup.finished.connect ([this] (Penrik2BackUp::State state) { backupFinished (static_cast<int> (state)); }));
    shownConnections.emplace_back (resetter.progress.changed.connect ([this] (double value) { progressChanged (value); }));
    shownConnections.emplace_back (updater.progress.changed.connect ([this] (double value) { progressChanged (value); }));
    shownConnections.emplace_back (session.transmitterChannelAdded.connect ([this] (UID) { refresh(); }));
    shownConnections.emplace_back (session.transmitterChannelRemoved.connect ([this] (UID) { refresh(); }));

    // Arrivals and departures while the window was hidden went unheard, so the list is built from
    // the present state.
    refresh();
}

//==============================================================================
void FirmwareUpdateComponent::buttonClicked (juce::Button* button)
{
    if (button == &updateAllButton)
        updateAll();
    else if (button == &closeButton)
        closeRequested();
}

void FirmwareUpdateComponent::requestUpdate (UID uid)
{
    // skipWarning is set only for the length of a call from requestUpdateSkippingWarning(), when
    // the user has already confirmed a question.
    if (! isWirelessKind (uid.kind) || skipWarning)
    {
        queueDevice (uid);
        return;
    }

    if (warning->target.get() != uid)
        warning->target.set (uid);
    warning->shown.set (true);
}

void FirmwareUpdateComponent::updateAll()
{
    const bool anyWireless = std::any_of (items.begin(), items.end(),
                                          [] (const std::unique_ptr<Item>& row) { return isWirelessKind (row->getUid().kind); });
    if (! anyWireless)
    {
        queueAll();
        return;
    }

    // The invalid UID marks a warning that stands for all rows; warningContinue() tells the two
    // cases apart by it.
    if (warning->target.get() != UID::invalid())
        warning->target.set (UID::invalid());
    warning->shown.set (true);
}

void FirmwareUpdateComponent::warningContinue()
{
    warning->shown.set (false);
    const UID target = warning->target.get();
    if (target == UID::invalid())
        queueAll();
    else
        queueDevice (target);
}

void FirmwareUpdateComponent::showConfirmation (const juce::String& message, std::function<void()> onYes)
{
    // The box answers later, when this component may be gone. The actions passed in hold a plain
    // this, so they run only after the SafePointer has been checked.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, juce::translate ("Are you sure?"), message,
                                        juce::translate ("No"), juce::translate ("Yes"), this,
                                        juce::ModalCallbackFunction::create (
                                            [self = juce::Component::SafePointer<FirmwareUpdateComponent> (this),
                                             yes = std::move (onYes)] (int result) {
                                                if (self != nullptr && result != 0)
                                                    yes();
                                            }));
}

void FirmwareUpdateComponent::requestUpdateSkippingWarning (UID uid)
{
    // requestUpdate() reads the flag before it returns, so restoring the old value straight after
    // limits the skip to this one request.
    const bool saved = skipWarning;
    skipWarning = true;
    requestUpdate (uid);
    skipWarning = saved;
}

void FirmwareUpdateComponent::confirmErase (UID uid)
{
    showConfirmation (juce::translate ("This will permanently delete all recordings saved on the device."),
                      [this, uid] { requestUpdateSkippingWarning (uid); });
}

void FirmwareUpdateComponent::confirmBackup (UID uid)
{
    showConfirmation (juce::translate ("This will backup recordings to the desktop and then delete all recordings saved on the device."),
                      [this, uid] {
                          // Set before the request, because that call runs through to startNext(),
                          // which reads the flag. It stays set until backupFinished().
                          backupFirst = true;
                          requestUpdateSkippingWarning (uid);
                      });
}

void FirmwareUpdateComponent::queueDevice (UID uid)
{
    // A single request replaces whatever the queue held.
    queue.clear();
    queue.push_back (uid);
    startNext();
}

void FirmwareUpdateComponent::queueAll()
{
    queue.clear();
    std::list<UID> chargingCases;

    for (const auto& row : items)
    {
        // A differing version is enough, even where no update is flagged. Rows that offer a backup
        // are left out, since their recordings call for the question in confirmBackup().
        const bool taken = (row->currentVersion.get() != row->latestVersion.get() || row->updateAvailable.get()) && row->isActionable()
                           && (row->connected.get() || row->updatesThroughReceiver.get()) && row->getBatteryState() != 1
                           && ! row->batteryLow.get() && ! row->offerBackup.get();
        if (taken)
            (row->getUid().kind == chargingCaseKind ? chargingCases : queue).push_back (row->getUid());
    }

    // Charging cases go last: kinds 3, 7, 5 are queued as 3, 5, 7.
    queue.splice (queue.end(), chargingCases);
    startNext();
}

bool FirmwareUpdateComponent::startNext()
{
    bool anyFailed = false;

    while (! queue.empty())
    {
        const UID uid = queue.front();
        queue.pop_front();

        // The device leaves the queue here, yet its update is still to come: backupFinished()
        // starts it once the backup is done.
        if (backupFirst)
        {
            backup.deviceId.set (uid.deviceId);
            backup.start();
            return true;
        }

        // The mode has to be in place first, as setting the id makes the updater and starts it.
        updater.flashMode.set (FirmwareUpdater::FlashMode::Latest);
        updater.deviceId.set (uid.deviceId);
        if (updater.getModelUpdater() != nullptr)
            return true;

        // No updater was made for it (it left before its turn, or its product has none): no signal
        // will come for it, so it fails here and the queue goes on.
        if (updater.deviceId.get() != -1)
            updater.deviceId.set (-1);
        if (auto* row = findItemByDeviceId (uid.deviceId))
        {
            row->active.set (false);
            row->failed.set (true);
        }
        if (currentDeviceId == uid.deviceId)
            currentDeviceId = -1;
        anyFailed = true;
    }

    // Done once, after the loop, when the ids are free again and refresh() can act. If a later
    // device did start, the function has already returned true and the list stays as it is.
    if (anyFailed)
        refresh();
    return false;
}

void FirmwareUpdateComponent::endCurrentOperation (bool failed)
{
    if (auto* row = findItemByDeviceId (currentDeviceId))
    {
        row->active.set (false);
        row->failed.set (failed);
    }

    currentDeviceId = -1;
    // Comes before startNext(), which sets a device id and would turn the refresh into a no-op.
    // Devices still waiting keep their rows through it.
    refresh();
    // busy follows the outcome: it stays true from one device to the next and falls once the queue
    // is empty or nothing in it could be started.
    const bool started = ! queue.empty() && startNext();
    busy.assign (started);
}

//==============================================================================
void FirmwareUpdateComponent::updaterStateChanged()
{
    busy.assign (true);

    // A retry keeps the same id and so its count; a change of device starts the count at 0.
    if (updater.deviceId.get() != currentDeviceId)
        retryCount = 0;
    currentDeviceId = updater.deviceId.get();

    for (const auto& row : items)
    {
        row->progress.set (0.0f);
        row->backupFailed.set (false);
        row->active.set (row->getUid().deviceId == currentDeviceId);
    }
}

void FirmwareUpdateComponent::updaterFinished (bool failed)
{
    // With maxRetries at 3 a device gets up to four attempts: the failures at counts 0, 1 and 2
    // start another, the one at count 3 ends it. A device that is no longer present is not
    // retried.
    if (failed && retryCount < maxRetries && devices.getDeviceInfo (currentDeviceId).has_value())
    {
        ++retryCount;
        // Setting the id makes and starts the device's updater by itself; a start on top would
        // start it a second time while its worker runs.
        updater.flashMode.set (FirmwareUpdater::FlashMode::Latest);
        updater.deviceId.set (currentDeviceId);
        if (updater.getModelUpdater() != nullptr)
            return;
        // An id left set would keep refresh() from rebuilding the list. The code below then treats
        // the attempt as failed.
        if (updater.deviceId.get() != -1)
            updater.deviceId.set (-1);
    }

    auto* row = findItemByDeviceId (currentDeviceId);
    // An empty serial number would match any other device without one, so such a row keeps its old
    // id.
    if (row != nullptr && row->getSerialNumber().isNotEmpty())
    {
        // The device may come back under another product id, and so another id, after its update.
        for (const int id : devices.getDeviceIds())
        {
            const auto info = devices.getDeviceInfo (id);
            if (info.has_value() && info->serialNumber == row->getSerialNumber())
            {
                row->setDeviceId (id);
                currentDeviceId = id;
                break;
            }
        }
    }

    // The turn is not over yet: resetFinished() ends it, and until then busy stays true and the
    // queue waits.
    if (! failed && row != nullptr && row->resetAfterUpdate.get())
    {
        row->progress.set (0.0f);
        resetter.deviceId.set (currentDeviceId);
        resetter.start();
        return;
    }

    endCurrentOperation (failed);
}

void FirmwareUpdateComponent::backupStarted()
{
    currentDeviceId = backup.deviceId.get();
    if (auto* row = findItemByDeviceId (currentDeviceId))
    {
        row->active.set (true);
        row->backupFailed.set (false);
        // No progress signal of the backup is connected here, so the row gets -1 in place of a
        // fraction.
        row->progress.set (-1.0f);
    }
    busy.assign (true);
}

void FirmwareUpdateComponent::backupFinished (int state)
{
    // Cleared whatever the outcome, so that the next queued device is not backed up as well.
    backupFirst = false;

    // Without a backup the update must not go on, as it would erase the recordings. The queue held
    // only this device, so busy can fall at once.
    if (state == backupFailedState)
    {
        if (auto* row = findItemByDeviceId (currentDeviceId))
        {
            row->active.set (false);
            row->backupFailed.set (true);
        }
        currentDeviceId = -1;
        refresh();
        busy.assign (false);
        return;
    }

    // As for a queued device: setting the id starts the update.
    updater.flashMode.set (FirmwareUpdater::FlashMode::Latest);
    if (updater.deviceId.get() != currentDeviceId)
        updater.deviceId.set (currentDeviceId);
    // No updater means no finished signal, so the turn has to be ended here as a failure.
    if (updater.getModelUpdater() == nullptr)
    {
        if (updater.deviceId.get() != -1)
            updater.deviceId.set (-1);
        endCurrentOperation (true);
    }
}

void FirmwareUpdateComponent::resetStarted()
{
    if (auto* row = findItemByDeviceId (currentDeviceId))
    {
        row->active.set (true);
        row->backupFailed.set (false);
        row->progress.set (0.0f);
    }
    busy.assign (true);
}

void FirmwareUpdateComponent::resetFinished (int state)
{
    // The reset decides the outcome of the whole turn: a device that updated well but failed its
    // reset is marked failed.
    endCurrentOperation (state == resetFailedState);
}

void FirmwareUpdateComponent::progressChanged (double value)
{
    // Serves the updater and the resetter alike, since only one of them works at a time.
    if (auto* row = findItemByDeviceId (currentDeviceId))
        row->progress.set (static_cast<float> (value));
}

//==============================================================================
void FirmwareUpdateComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    warning->setBounds (getLocalBounds());
    titleLabel.setBounds (0, 10, w, 20);
    subtitleLabel.setBounds (0, 30, w, 20);
    // At the content size of 545 by 410 this gives x = (545 - 468) / 2 = 38 and y = 50 + 12 = 62.
    listViewport.setBounds ((w - listWidth) / 2, subtitleLabel.getBottom() + 12, listWidth, listHeight);

    // The height grows with the rows: four take 220 and fit the 250 high viewport, five take 275
    // and scroll. The row width of 463 leaves 5 for the scroll bar.
    listContent.setBounds (0, 0, rowWidth, rowHeight * static_cast<int> (items.size()));
    int i = 0;
    for (const auto& row : items)
        row->setBounds (0, rowHeight * i++, rowWidth, rowHeight);

    // The pair is centred as one block: 2 * 138 + 9 = 285, so it starts at (545 - 285) / 2 = 130,
    // and the second button at 277.
    const int buttonsX = (w - (2 * buttonWidth + buttonGap)) / 2;
    const int buttonsY = h - 25 - buttonHeight;
    updateAllButton.setBounds (buttonsX, buttonsY, buttonWidth, buttonHeight);
    closeButton.setBounds (buttonsX + buttonWidth + buttonGap, buttonsY, buttonWidth, buttonHeight);
}

void FirmwareUpdateComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (fillColour));
    g.setColour (juce::Colours::white);
    // Drawn 4 pixels beyond the viewport on each side, so the rounded corners stay clear of the
    // rows.
    g.fillRoundedRectangle (listViewport.getBounds().expanded (4).toFloat(), 4.0f);
}
