#pragma once

#include "ChannelSyncTreeBridge.h"
#include "ConsoleChannelSettings.h"
#include "ConsoleSourceSettings.h"
#include "ConsoleTransmitterProperties.h"
#include "EqParamModes.h"
#include "GuiSyncTreeBridge.h"
#include "SourceSyncTreeBridge.h"
#include "SyncTreeDevice.h"
#include "Usb2HostedSyncTreeBridge.h"

#include <array>
#include <memory>

/** The streaming console's device object. Beside the link and full sync of its base it holds the
    application's side of the console's inputs, channels and equaliser modes, which its bridges keep
    equal with the console's tree, and six mirrors of single console settings. Nothing is exchanged
    before the console's tree has arrived; at every arrival the console's values win. Message thread. */
class Brozel : public SyncTreeDevice,
               public SyncPropertyBase<bool>::Listener,
               public SyncPropertyBase<DeckSyncTypes::MiscSystem::PresenterSoftwareType>::Listener,
               public SyncPropertyBase<WirelessMicrophoneType>::Listener,
               public SyncPropertyBase<WirelessDeviceTypes::GainAssistMode>::Listener
{
public:
    template <typename T>
    using Value = LocalProperty<T>;

    /** The "INPUTSOURCE" index of each record of `sources`. */
    static constexpr std::array<int, 7> sourceInputIndices { 0, 1, 2, 11, 7, 8, 9 };

    /** The input and the channel hosted on the console's second USB port. */
    static constexpr int hostedInputIndex = 9;

    /** volumes: as for SyncTreeDevice (the system's own when null). */
    Brozel (SyncMultiClient* consoleTree, HidDevices& registry, platform::VolumeSystem* volumes = nullptr);
    ~Brozel() override;

    ConsoleSourceSettings hostedSource;
    ConsoleChannelSettings hostedChannel;        // channel 9
    Value<bool> presenterMode { false };
    Value<DeckSyncTypes::MiscSystem::PresenterSoftwareType> presenterSoftware {};
    Value<bool> emergencyMuteActive { false };
    Value<WirelessMicrophoneType> txDeviceType { static_cast<WirelessMicrophoneType> (-1) }; // -1 while no transmitter is connected
    Value<WirelessDeviceTypes::GainAssistMode> txGainAssist { static_cast<WirelessDeviceTypes::GainAssistMode> (2) };
    Value<bool> txPad { false };
    std::array<ConsoleSourceSettings, 7> sources;
    std::array<ConsoleChannelSettings, 7> channels; // channels 0 to 6
    EqParamModes eqParamModes;

    void propertyChanged (SyncPropertyBase<bool>& property) override;
    void propertyChanged (SyncPropertyBase<DeckSyncTypes::MiscSystem::PresenterSoftwareType>& property) override;
    void propertyChanged (SyncPropertyBase<WirelessMicrophoneType>& property) override;
    void propertyChanged (SyncPropertyBase<WirelessDeviceTypes::GainAssistMode>& property) override;

private:
    void onSyncedChanged (bool isSynced);
    void removeListeners();
    void addListeners();
    void setBridgesEnabled (bool on);
    WirelessMicrophoneType consoleDeviceType() const;

    SyncProperty<bool> presenterModeProperty;
    SyncProperty<DeckSyncTypes::MiscSystem::PresenterSoftwareType> presenterSoftwareProperty;
    SyncProperty<bool> emergencyMuteProperty;
    ConsoleTransmitterProperties transmitter;

    std::array<std::unique_ptr<SourceSyncTreeBridge>, 7> sourceBridges;
    std::unique_ptr<Usb2HostedSyncTreeBridge> hostedSourceBridge;
    std::array<std::unique_ptr<ChannelSyncTreeBridge>, 7> channelBridges;
    std::unique_ptr<ChannelSyncTreeBridge> hostedChannelBridge;
    std::unique_ptr<GuiSyncTreeBridge> guiBridge;

    sigslot::scoped_connection syncedConnection;
    std::array<sigslot::scoped_connection, 5> mirrorConnections;
};
