#pragma once

#include "MassStorageState.h"

#include <devices/wireless/KestalRx.h>
#include <devices/records/WirelessDeviceTypes.h>
#include <sync/Property_Base.h>

#include <cstdint>

/** A device record's copy of the settings and status of one wireless transmitter, receiver or
    transmitter channel of a receiver: the union of what every wireless model reports. A model fills
    the fields its device object has; the rest keep their initial values. Message thread.

    Moving (only while the session builds its records) gives every observable new empty signals and
    the value; the request signal and its relay connection move with their slots. */
struct WirelessState
{
    template <typename T>
    using Value = LocalProperty<T>;
    using Types = WirelessDeviceTypes;

    Value<std::uint8_t> batteryLevel { 0 };
    Value<std::uint32_t> dateTime { 0 };          // the device clock, seconds since 1970
    Value<std::uint8_t> backlight { 0 };
    Value<Types::OutputGainMode> outputGainMode {};
    Value<Types::CoarseGain> coarseGain {};
    Value<Types::CoarseGain> coarseGain2 {};      // second coarse gain of a Nolvar receiver
    Value<Types::OutputFineGain> fineGain {};
    Value<Types::OutputPresetGain> presetGain {};
    Value<std::uint8_t> rxCmd6Value { 0 };
    Value<std::uint8_t> safetyChannel { 0 };
    Value<std::uint8_t> txCmd6Value { 0 };
    Value<Types::LEDsBrightnessType> ledsBrightness { Types::LEDsBrightnessType { 223 } };
    Value<std::uint8_t> lavGain { 0 };
    Value<bool> identify { false };
    Value<MassStorageState> massStorageState { MassStorageState::normal }; // the session's own; not bound
    Value<juce::String> massStorageText;          // the transmitter's drive once found; not bound
    std::uint8_t massStorageFlag = 0;             // non-zero: the mass-storage command is still to be sent
    Value<Types::GainAssistMode> gainAssistMode { Types::GainAssistMode { 2 } }; // 2 is off
    Value<std::uint8_t> gainAssistLevel { 20 };
    Value<std::uint8_t> betrinCmd18Value { 0 };
    Value<std::uint16_t> productId { 0 };         // channel records: the transmitter's USB product id
    Value<Types::PairingState> tx1Pairing {};
    Value<Types::PairingState> tx2Pairing {};
    Value<bool> betrinPairedFlag { true };
    Value<bool> modeFlag { false };
    Value<Types::ButtonModeType> buttonMode {};
    Value<Types::RecordingModeType> recordingMode {};
    Value<KestalRx::RoutingType> routing {};
    Value<std::int32_t> levelMode4 { 0 };
    Value<std::int32_t> levelMode3 { 0 };
    Value<bool> command39Enabled { false };
    Value<KestalRx::FrameRate> frameRate {};
    Value<bool> frameFlag { false };
    Value<std::uint32_t> frameValue { 0 };
    Value<std::uint8_t> command39Value { 0 };
    Value<bool> command36Flag { false };
    Value<bool> chargeCasePresent { false };
    Value<juce::String> chargeCaseSerial;
    Value<bool> dropoutEnabled { true };
    Value<bool> timeoutEnabled { false };
    Value<bool> lockMute { false };
    Value<std::uint8_t> code11Byte0 { 0 };
    Value<std::uint8_t> code11Byte1 { 0 };
    Value<std::uint8_t> code11Byte2 { 0 };
    Value<Types::NoiseReductionMode> noiseReduction {};   // channel records: the transmitter's noise reduction
    sigslot::signal_base<sigslot::detail::null_mutex> zeroFrameRequested; // relayed to a Kestal receiver
    sigslot::scoped_connection zeroFrameConnection;       // holds the relay; dropped first
};
