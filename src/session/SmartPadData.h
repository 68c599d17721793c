#pragma once

#include <cstdint>
#include <string>

/** One pad as the pads file stores it: a plain record, filled from a live pad before a save and read
    back into one after a load. Texts are UTF-8; the colour is ARGB. Field order is the file's. */
struct SmartPadData
{
    /** Each effect block carries its own version (1 for blocks the live pads write). */
    struct ReverbParametersData
    {
        std::int32_t version = 1;
        bool on = false;
        float mix = 0.0f;
        float lowCut = 0.0f;    // Hz
        float highCut = 0.0f;   // Hz
        float model = 0.0f;

        bool operator== (const ReverbParametersData&) const = default;
    };

    struct EchoParametersData
    {
        std::int32_t version = 1;
        bool on = false;
        float lowCut = 0.0f;    // Hz
        float highCut = 0.0f;   // Hz
        float delay = 0.0f;
        float mix = 0.0f;
        float decay = 0.0f;

        bool operator== (const EchoParametersData&) const = default;
    };

    struct PitchShiftParametersData
    {
        std::int32_t version = 1;
        bool on = false;
        float semitones = 0.0f;

        bool operator== (const PitchShiftParametersData&) const = default;
    };

    struct DistortionParametersData
    {
        std::int32_t version = 1;
        bool on = false;
        float intensity = 0.0f;

        bool operator== (const DistortionParametersData&) const = default;
    };

    struct RobotParametersData
    {
        std::int32_t version = 1;
        bool on = false;
        float mix = 0.0f;

        bool operator== (const RobotParametersData&) const = default;
    };

    struct VoiceDisguiseParametersData
    {
        std::int32_t version = 1;
        bool on = false;

        bool operator== (const VoiceDisguiseParametersData&) const = default;
    };

    std::int32_t version = 0;   // stored and read back; nothing depends on it
    std::string name;
    std::uint32_t colour = 0;
    std::string soundPath;
    std::int32_t pressMode = 0;
    std::int32_t mode = 0;
    bool loop = false;
    bool replay = true;
    std::int32_t triggerMode = 0;
    std::int32_t mixerAction = 0;
    bool censorCustom = false;
    std::string censorPath;
    float fadeInSeconds = 0.0f;
    float fadeOutSeconds = 0.0f;
    bool fadeExcludeHost = false;
    std::int32_t fxInput1 = 0;
    std::int32_t fxInput2 = 0;
    std::int32_t fxInput3 = 0;
    std::int32_t fxInput4 = 0;
    ReverbParametersData reverb;
    EchoParametersData echo;
    PitchShiftParametersData pitchShift;
    DistortionParametersData distortion;
    RobotParametersData robot;
    VoiceDisguiseParametersData voiceDisguise;

    bool operator== (const SmartPadData&) const = default;
};
