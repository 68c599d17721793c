#pragma once

#include "BrozelConsoleState.h"
#include "BrozelSettingsState.h"
#include "InputEndpointState.h"
#include "LornicMiniSwitches.h"
#include "LornicPlusSwitches.h"
#include "NimselSwitches.h"
#include "QuarnSwitches.h"
#include "SobrinSwitches.h"
#include "WirelessState.h"
#include "ZelbinSwitches.h"
#include "ZentriMuteSwitches.h"

#include <devices/CommsInputDevice.h>
#include <devices/records/CommsTargeteable.h>
#include <devices/records/DepthSparklePunchInfo.h>
#include <devices/HighPassFiltrable.h>
#include <devices/LevelSetting.h>
#include <devices/records/OstrelFxSettings.h>
#include <devices/usb/Ubrix.h>
#include <firmware/catalogue/FirmwareVersion.h>

#include <memory>

/** The device session's record of one device, one transmitter channel of a receiver or one console
    drive: its uid, identity and one observable per device setting, the union of every device family.
    While a device object is bound to the record, the rest of the program reads and writes the record
    only. The record owns the device object and its two audio-endpoint controllers. A free record has
    the uid (-1, 0).

    Moving exists for the session's vector while it is built: the observables get new empty signals
    and the values (texts moved), the request signals and their relay connections move with their
    slots, the three owned objects move. Destruction deletes input2, then input, then device, then the
    members in reverse order. Message thread. */
struct DeviceState
{
    template <typename T>
    using Value = LocalProperty<T>;

    DeviceState() = default;
    DeviceState (DeviceState&&) = default;
    DeviceState (const DeviceState&) = delete;
    DeviceState& operator= (const DeviceState&) = delete;
    DeviceState& operator= (DeviceState&&) = delete;
    ~DeviceState();

    Value<juce::String> name;                  // the HID product string at creation
    Value<bool> active { false };              // in use: set at the end of a successful creation
    std::int32_t deviceId = -1;                // low half of the uid
    std::int32_t kind = 0;                     // high half of the uid
    juce::String serialNumber;
    FirmwareVersion firmwareVersion { 255, 255, 255 }; // 255.255.255: unknown
    Value<HighPassFiltrable> highPass {};
    Value<HighPassFiltrable> highPass2 {};     // input 2 of a Ubrix
    OstrelFxSettings ostrelFx;
    OstrelFxSettings ostrelFx2;                // input 2 of a Ubrix
    InputEndpointState inputEndpoint;          // mirror of input
    InputEndpointState inputEndpoint2;         // mirror of input2
    LevelSetting levelSetting;
    LevelSetting levelSetting2;                // input 2 of a Ubrix
    DepthSparklePunchInfo enhancers;
    WirelessState wireless;
    Value<Ubrix::ChannelModeType> ubrixChannelMode {};
    SobrinSwitches sobrin;
    NimselSwitches nimsel;
    ZentriMuteSwitches hadrel;
    ZentriMuteSwitches pettar;
    LornicPlusSwitches lornicPlus;
    QuarnSwitches quarn;
    LornicMiniSwitches lornicMini;
    ZelbinSwitches zelbin;
    Value<bool> param78Flag { false };         // an Ombril's status flag
    BrozelConsoleState console;
    Value<juce::String> driveRoot;             // console drive records: the drive's path
    BrozelSettingsState settings;
    std::unique_ptr<CommsTargeteable> device;  // the device object, null while none is built
    std::unique_ptr<CommsInputDevice> input;   // audio endpoint (input 1 of a Ubrix)
    std::unique_ptr<CommsInputDevice> input2;  // second audio endpoint of a Ubrix
};
