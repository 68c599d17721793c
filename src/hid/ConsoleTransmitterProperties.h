#pragma once

#include <devices/records/WirelessDeviceTypes.h>
#include <sync/DeckSyncTypes.h>
#include <sync/Identifiers.h>
#include <sync/SyncProperty.h>

/** The transmitter's type and gain assist are the first transmitter's ("RADIOTX" child 0). */
template <>
struct SyncPropertyShortForm<WirelessMicrophoneType>
{
    static juce::Identifier identifier() { return IDs::txDeviceType; }
    static constexpr int childIndex = 0;
    static WirelessMicrophoneType defaultValue() { return {}; }
};

template <>
struct SyncPropertyShortForm<WirelessDeviceTypes::GainAssistMode>
{
    static juce::Identifier identifier() { return IDs::txGainAssist; }
    static constexpr int childIndex = 0;
    static WirelessDeviceTypes::GainAssistMode defaultValue() { return {}; }
};

/** The first wireless transmitter connected to the console ("RADIO" / "RADIOTX" child 0); every
    default is 0, false or empty. Message thread, like the properties it holds. */
class ConsoleTransmitterProperties
{
public:
    explicit ConsoleTransmitterProperties (SyncTree* tree);

    SyncProperty<int> txConnectionId;
    SyncProperty<bool> txConnected;
    SyncProperty<juce::String> txDeviceSN;
    SyncProperty<WirelessMicrophoneType> txDeviceType;
    SyncProperty<int> txRssi;
    SyncProperty<int> txSignalQuality;
    SyncProperty<int> txBatteryLevel;
    SyncProperty<bool> txChargingState;
    SyncProperty<bool> txRecord;
    SyncProperty<bool> txRemoteMute;
    SyncProperty<WirelessDeviceTypes::GainAssistMode> txGainAssist;
    SyncProperty<bool> txPad;

private:
    JUCE_DECLARE_NON_COPYABLE (ConsoleTransmitterProperties)
};
