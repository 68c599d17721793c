#pragma once

#include "AudioDevice.h"

#include <devices/records/WirelessDeviceTypes.h>

struct DeviceState;

/** One entry of the window's list of available audio sources: the source's tile in a white frame,
    dimmed while the entry is disabled (its source already sits on a channel), and for the
    transmitters of the receivers that pair from the computer the transmitter's pairing state with a
    "Pair" / "Unpair" link. The page sets source after construction. Message thread. */
class AvailableAudioDevice : public juce::Component
{
public:
    static constexpr std::uint32_t pairingLinkArgb = 0xff4681cd;

    /** The references outlive the entry. */
    AvailableAudioDevice (HidDevices& registry, FirmwareUpdater& updater, FirmwareWatcher& watcher, Session& session);
    ~AvailableAudioDevice() override;

    LocalProperty<ChannelUID> source;   // the empty source until the page sets one

    /** The entry's tile; null while there is no source. */
    AudioDevice* getTile() const noexcept { return tile.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;

protected:
    void sourceChanged (const ChannelUID& newSource);
    void updatePairingState();
    /** The receiver's record of the source when the receiver pairs from the computer; else null. */
    DeviceState* findPairingReceiver() const;
    LocalProperty<WirelessDeviceTypes::PairingState>* pairingSlot() const;

    HidDevices& hidDevices;
    FirmwareUpdater& firmwareUpdater;
    FirmwareWatcher& firmwareWatcher;
    Session& deviceSession;
    std::unique_ptr<AudioDevice> tile;
    FillComponent disabledOverlay { juce::Colour (0x80000000), 0, 3.0f };
    juce::Label pairingLabel;
    sigslot::scoped_connection sourceConnection, pairingConnection;

private:
    JUCE_DECLARE_NON_COPYABLE (AvailableAudioDevice)
};
