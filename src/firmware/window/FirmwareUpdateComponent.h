#pragma once

#include <devices/BaseSessionInfo.h>
#include <firmware/catalogue/FirmwareVersion.h>
#include <sigslot/signal.hpp>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class FirmwareDataOTA;
class GenericFirmwareUpdater;
class HidDevices;
class Penrik2BackUp;
class Penrik2FactoryResetter;
class Session;

/** The firmware window's content: one row per present maker device and per transmitter reached
    through a present receiver, each with its firmware against the newest known; "Update All" and
    "Close" below. It drives the shared updater, the transmitter backup and the factory reset from a
    queue of devices: one device after the other, a failed update retried up to three times, an
    erasing update confirmed first (with a backup of the recordings where there are some), the wireless
    warning before a wireless kit is updated. While an operation runs the window is busy: the device
    session ignores arrivals, the list stays as it is and every button is off. Its operation
    connections exist only while the window is shown. Message thread only. */
class FirmwareUpdateComponent : public juce::Component, public juce::Button::Listener
{
public:
    class LookAndFeel;
    class Item;
    class ItemWithBattery;
    class ItemWireless;
    class Tick;
    class WirelessWarning;

    using UID = BaseSessionInfo::UID;
    using Signal = sigslot::signal_base<sigslot::detail::null_mutex>;

    static constexpr int contentWidth = 545;
    static constexpr int contentHeight = 410;
    static constexpr int listWidth = 468;
    static constexpr int listHeight = 250;
    static constexpr int rowWidth = 463;
    static constexpr int rowHeight = 55;
    static constexpr int buttonWidth = 138;
    static constexpr int buttonHeight = 33;
    static constexpr int buttonGap = 9;
    static constexpr juce::uint32 fillColour = 0xffc4c4c4;
    static constexpr juce::uint32 updateAllColour = 0xff5394f6;
    static constexpr juce::uint32 closeColour = 0xff7a7a7a;
    /** Automatic retries of a failed update, after its first attempt. */
    static constexpr std::uint64_t maxRetries = 3;

    /** Everything referred to outlives the component. firmwareData may be null (no update service:
        the catalogue's latest versions stand). shown and busy are the window's. */
    FirmwareUpdateComponent (Session& session, HidDevices& devices, GenericFirmwareUpdater& updater, Penrik2BackUp& backup,
                             Penrik2FactoryResetter& resetter, LocalProperty<bool>& shown, LocalProperty<bool>& busy,
                             FirmwareDataOTA* firmwareData);
    ~FirmwareUpdateComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Rebuilds the list, unless an update, backup or reset runs. */
    void refresh();
    /** A row asks for its device's update: the wireless warning first for a wireless kit. */
    void requestUpdate (UID uid);
    /** "Update All": the wireless warning first when any row is a wireless kit's. */
    void updateAll();

    Signal closeRequested;   // "Close" was clicked

    /** The rows, in display order; for tests and the window. */
    const std::list<std::unique_ptr<Item>>& getItems() const noexcept { return items; }
    /** The row of uid, or null. */
    Item* findItem (UID uid) const;
    /** Whether uid's kind is one of the wireless kits' (3 to 6, 8 to 21). */
    static bool isWirelessKind (std::int32_t kind) noexcept;

    juce::Label titleLabel, subtitleLabel;
    juce::TextButton updateAllButton { "Update All" };
    juce::TextButton closeButton { "Close" };

    WirelessWarning& getWarning() noexcept { return *warning; }
    const juce::Viewport& getListViewport() const noexcept { return listViewport; }
    const std::list<UID>& getQueue() const noexcept { return queue; }
    int getCurrentDeviceId() const noexcept { return currentDeviceId; }

private:
    void rebuildItems();
    void updateTransmitterRows();
    /** The row of a receiver's transmitter channel, made or updated; null when it has none. */
    std::unique_ptr<Item> takeTransmitterRow (std::list<std::unique_ptr<Item>>& previous, std::int32_t receiverId, std::int32_t kind);
    void updateButtons();
    void busyChanged (bool isBusy);
    void shownChanged (bool isShown);
    void warningContinue();
    void confirmErase (UID uid);
    void confirmBackup (UID uid);
    void showConfirmation (const juce::String& message, std::function<void()> onYes);
    void requestUpdateSkippingWarning (UID uid);
    void queueDevice (UID uid);
    void queueAll();
    /** Starts the front of the queue; true when an operation was started. */
    bool startNext();
    /** The current device's update could not go on (it failed, or no updater exists for it). */
    void endCurrentOperation (bool failed);
    void connectRow (Item& row);
    FirmwareVersion latestVersionFor (std::uint16_t productId) const;
    Item* findItemByDeviceId (int deviceId) const;

    void updaterStateChanged();
    void updaterFinished (bool failed);
    void backupStarted();
    void backupFinished (int state);
    void resetStarted();
    void resetFinished (int state);
    void progressChanged (double value);

    Session& session;
    HidDevices& devices;
    GenericFirmwareUpdater& updater;
    Penrik2BackUp& backup;
    Penrik2FactoryResetter& resetter;
    FirmwareDataOTA* const firmwareData;
    LocalProperty<bool>& shown;
    LocalProperty<bool>& busy;

    std::list<std::unique_ptr<Item>> items;
    juce::Viewport listViewport;
    juce::Component listContent;
    std::unique_ptr<WirelessWarning> warning;
    std::unique_ptr<LookAndFeel> lookAndFeel;

    std::list<UID> queue;
    int currentDeviceId = -1;
    std::uint64_t retryCount = 0;
    bool skipWarning = false;
    bool backupFirst = false;

    std::vector<sigslot::scoped_connection> lifeConnections;   // for the component's whole life
    std::vector<sigslot::scoped_connection> shownConnections;  // the 12 made while the window is shown

    JUCE_DECLARE_WEAK_REFERENCEABLE (FirmwareUpdateComponent)
    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdateComponent)
};
