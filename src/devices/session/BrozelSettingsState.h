#pragma once

#include <devices/LevelSetting.h>
#include <devices/records/WirelessDeviceTypes.h>
#include <hid/ConsoleChannelSettings.h>
#include <hid/ConsoleSourceSettings.h>
#include <hid/EqParamModes.h>
#include <sync/DeckSyncTypes.h>
#include <sync/Property_Base.h>

#include <array>

/** A device record's copy of a streaming console's mirrored settings: presenter, radio transmitter,
    input sources, processing channels and equaliser modes, in the console object's own record types.
    Moving (only while the session builds its records) keeps the element order; the observables get
    new empty signals, the processing reset signals keep their slots. Message thread. */
struct BrozelSettingsState
{
    template <typename T>
    using Value = LocalProperty<T>;

    Value<bool> presenterMode { false };
    Value<DeckSyncTypes::MiscSystem::PresenterSoftwareType> presenterSoftware {};
    Value<bool> emergencyMuteActive { false };
    Value<WirelessMicrophoneType> txDeviceType { WirelessMicrophoneType { -1 } }; // -1: no radio transmitter
    Value<WirelessDeviceTypes::GainAssistMode> txGainAssist { WirelessDeviceTypes::GainAssistMode { 2 } };
    Value<bool> txPad { false };
    std::array<LevelSetting, 7> levelSettings;   // not bound to the console
    std::array<ConsoleSourceSettings, 7> sources;
    ConsoleSourceSettings source8;               // the source hosted on the console's second USB port
    std::array<ConsoleChannelSettings, 7> channels;
    ConsoleChannelSettings channel8;             // the channel hosted on the console's second USB port
    EqParamModes eqParamModes;
};
