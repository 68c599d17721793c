#pragma once

#include "FirmwareUpdateComponent.h"
#include "FirmwareUpdateTick.h"

/** One row of the firmware window's list, 463 x 55: the device's picture, name and firmware (the
    current version against the newest, or the outcome of its last operation), a progress bar with the
    updater's message while its operation runs, and the buttons that ask for its update. The window sets
    the properties; the row draws them, shows the buttons that apply and reports presses through its
    request signals. Message thread only. */
class FirmwareUpdateComponent::Item : public juce::Component
{
public:
    using UIDSignal = sigslot::signal_base<sigslot::detail::null_mutex, UID>;

    /** batteryState: 0 none, 1 checking the battery, 2 checked. picture may be null. actionable: the
        row may offer buttons. imageInset: extra left indent of the picture and texts. */
    Item (UID uid, const juce::String& serialNumber, std::unique_ptr<juce::Drawable> picture, int batteryState,
          bool actionable, int imageInset);
    ~Item() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    LocalProperty<juce::String> name;
    LocalProperty<FirmwareVersion> currentVersion { FirmwareVersion { 255, 255, 255 } };
    LocalProperty<FirmwareVersion> latestVersion { FirmwareVersion { 255, 255, 255 } };
    LocalProperty<juce::String> message;               // the updater's label of the unit being written
    LocalProperty<bool> batteryLow { false };          // the battery is below 5 %
    LocalProperty<bool> failed { false };              // the last update or reset failed
    LocalProperty<bool> backupFailed { false };        // the last backup failed
    LocalProperty<bool> resetAfterUpdate { false };    // below the minimum: a factory reset follows the update
    LocalProperty<bool> updateAvailable { false };
    LocalProperty<bool> active { false };              // the device's operation runs
    LocalProperty<bool> connected { false };           // the registry lists the device
    LocalProperty<bool> updatesThroughReceiver { false };
    LocalProperty<bool> offerBackup { false };         // the erasing update would delete recordings
    LocalProperty<float> progress { 0.0f };
    LocalProperty<bool> locked { false };              // an operation runs somewhere: the buttons are off

    UIDSignal updateRequested, eraseUpdateRequested, backupAndUpdateRequested;

    const UID& getUid() const noexcept { return uid; }
    /** Points the row at the id its device came back under; the kind stays. */
    void setDeviceId (int deviceId) noexcept { uid.deviceId = deviceId; }
    const juce::String& getSerialNumber() const noexcept { return serialNumber; }
    int getBatteryState() const noexcept { return batteryState; }
    bool isActionable() const noexcept { return actionable; }
    const juce::String& getCurrentVersionText() const noexcept { return currentVersionText; }
    const juce::String& getLatestVersionText() const noexcept { return latestVersionText; }

    juce::TextButton updateButton { "Update" };
    juce::TextButton retryButton { "Retry" };
    juce::TextButton eraseUpdateButton { "Update" };
    juce::TextButton backupAndUpdateButton { "Backup & Update" };
    Tick tick;
    juce::ProgressBar progressBar { progressValue };
    juce::Label messageLabel;

    static constexpr juce::uint32 updateColour = 0xff5394f6;
    static constexpr juce::uint32 retryColour = 0xffff9900;
    static constexpr juce::uint32 eraseColour = 0xffd40000;
    static constexpr juce::uint32 outdatedColour = 0xffc20000;
    static constexpr juce::uint32 warningColour = 0xffff9900;
    static constexpr juce::uint32 currentColour = 0xff10c200;

protected:
    void updateTexts();
    void updateVisibility();
    /** Draws the plug icon centred within area. */
    void drawPlug (juce::Graphics& g, juce::Rectangle<float> area) const;

    int batteryState;

private:
    UID uid;
    const juce::String serialNumber;
    juce::String currentVersionText, latestVersionText;
    std::unique_ptr<juce::Drawable> plugIcon;
    std::unique_ptr<juce::Drawable> picture;
    double progressValue = 0.0;
    const bool actionable;
    const int imageInset;

    JUCE_DECLARE_NON_COPYABLE (Item)
};
