#pragma once

#include <cstdint>

/** The enumerations of the wireless device objects, apart from the objects themselves so that the
    console mirror can hold their values without the device layer. WirelessDevice derives from it, so
    every name is also WirelessDevice::Name. Values are the devices' own. */
struct WirelessDeviceTypes
{
    /** The transmitter's gain assist; 2 is off, 3 to 32 select a level (mode - 2). */
    enum class GainAssistMode : int {};

    /** LED brightness as the devices report it: 0, 1, 2, 254, and 223 for everything else. */
    enum class LEDsBrightnessType : std::uint8_t {};

    /** 0 to 3; what they mean depends on the transmitter. */
    enum class ButtonModeType : std::int32_t {};

    /** 0 coarse, 1 fine, 2 preset, 3 and 4 the two direct levels. */
    enum class OutputGainMode : std::int32_t {};
    enum class CoarseGain : std::int32_t {};
    enum class OutputFineGain : std::int32_t {};
    enum class OutputPresetGain : std::int32_t {};

    /** A transmitter's noise reduction: 0, 3 and 6 are the device's values. */
    enum class NoiseReductionMode : std::int32_t {};

    /** A transmitter's recording mode, 0 to 3, from three device flags. */
    enum class RecordingModeType : std::int32_t {};

    enum class PairingState : std::int32_t
    {
        notPaired = 0,
        pairing = 1,
        paired = 2
    };
};
