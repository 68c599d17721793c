#pragma once

#include <session/ChannelUID.h>
#include <sync/Property_Base.h>
#include <ui/main/WarningIcon.h>
#include <ui/pads/FillComponent.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class FirmwareUpdater;
class FirmwareWatcher;
class HidDevices;
class Session;

/** Raises (on) or lowers the flash-LED request of the source's device record, compared before it is
    stored; nothing for a source without a record or of a kind that has no such request. */
void flashDeviceLed (Session& session, const ChannelUID& source, bool on);

/** The tile of an audio source in the channel-assignment window: a device of the maker (device tile:
    picture, title numbered among identical units, input badge, firmware version or updating notice,
    firmware warning, dimmed while the device is absent) or another maker's audio input (generic
    tile: icon and name). A press flashes the device's LED (or, while the firmware warning shows, asks
    for the firmware window); a drag carries getDragDescription. The owner sets the component ID (the
    description's prefix), assigned and highlightColour. Message thread. */
class AudioDevice : public juce::Component, public juce::DragAndDropContainer, private juce::Timer
{
public:
    static constexpr int flashMs = 1100;                     // the shortest flash of a press
    static constexpr std::uint32_t warningArgb = 0xffc40e0e; // the version label while an update is due or running

    /** The references outlive the tile. versionText is shown as it stands until the first update. */
    AudioDevice (HidDevices& registry, FirmwareUpdater& updater, FirmwareWatcher& watcher, Session& session, ChannelUID source,
                 std::uint16_t productId, juce::String displayName, juce::String versionText, juce::String serialNumber);
    ~AudioDevice() override;

    /** A tile for source from what the registry and the session know of it now. */
    static std::unique_ptr<AudioDevice> createForSource (const ChannelUID& source, HidDevices& registry, FirmwareUpdater& updater,
                                                         FirmwareWatcher& watcher, Session& session);
    /** The tile a drag description stands for; missing numbers read 0, missing texts empty. */
    static std::unique_ptr<AudioDevice> createFromDescription (const juce::String& description, HidDevices& registry,
                                                               FirmwareUpdater& updater, FirmwareWatcher& watcher, Session& session);

    /** The component ID, then device id, kind, inputs, product, name, shown version and serial. */
    juce::String getDragDescription() const;

    /** Refreshes a device tile from the registry, the session and the updater. */
    void update();
    /** Recomputes the title: the name ("Betrin" for any name containing it) and, among several
        present units of a wireless product, " (n)" in device-id order. */
    void updateTitle();

    const ChannelUID& getSource() const noexcept { return source; }
    std::uint16_t getProductId() const noexcept { return productId; }
    const juce::String& getDisplayName() const noexcept { return displayName; }
    const juce::String& getSerialNumber() const noexcept { return serialNumber; }
    const juce::String& getTitle() const noexcept { return title; }
    juce::String getVersionText() const { return versionLabel.getText(); }
    /** False exactly for another maker's audio input. */
    bool isDevice() const noexcept { return device; }

    LocalProperty<bool> assigned { false };        // set while a channel slot holds the tile
    juce::Colour highlightColour { 0x00000000 };   // the slot's channel colour; repaint after writing
    std::unique_ptr<juce::Drawable> overrideIcon;  // drawn instead of the picture when set; repaint after writing
    juce::String overrideTitle;                    // drawn instead of the title when not empty; repaint after writing
    juce::Label versionLabel;                      // the owner may hide it

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

protected:
    void timerCallback() override;
    void updatePicture (bool isAssigned);
    void transmitterChanged (const BaseSessionInfo::UID& uid);

    HidDevices& hidDevices;
    FirmwareUpdater& firmwareUpdater;
    FirmwareWatcher& firmwareWatcher;
    Session& deviceSession;
    const ChannelUID source;
    std::uint16_t productId;
    juce::String displayName;
    const juce::String serialNumber;
    const bool device;
    juce::String title;
    std::unique_ptr<juce::Drawable> productPicture, genericIcon, genericIconAssigned, wordmark;
    WarningIcon warningBadge;
    FillComponent unavailableOverlay { juce::Colour (0x66000000), 1, 3.0f };
    std::unique_ptr<juce::DrawableButton> channelBadge;
    bool dragStarted = false;
    sigslot::scoped_connection addedConnection, removedConnection, updaterConnection, assignedConnection;

private:
    JUCE_DECLARE_NON_COPYABLE (AudioDevice)
};
