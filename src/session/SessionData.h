#pragma once

#include "CachedDevice.h"
#include "ChannelUID.h"

#include <devices/records/CompressorParams.h>
#include <devices/records/DunmorParams.h>
#include <devices/records/NoiseGateParams.h>
#include <devices/records/VeylaExciterParams.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SessionDeviceAccess;

/** The mixer session as the session file keeps it: plain records that the mixer session fills before
    a save and applies after a load. No behaviour of the live session lives here beyond the helpers
    that fill a fresh entry. Texts are UTF-8. */
struct SessionData
{
    static constexpr std::int32_t currentVersion = 3;
    static constexpr int numMixes = 9;          // one send per mix, indexed by MixTypeMixora
    static constexpr int chatMix = 5;
    static constexpr int monitorMix = 7;

    /** A channel's send to one mix. */
    struct ChannelMixData
    {
        float outputLevelDB = 0.0f;
        bool mute = false;
        bool disabled = false;   // the channel takes no part in that mix
        bool link = true;        // follows the channel's stream-mix send by the same fader travel

        bool operator== (const ChannelMixData&) const = default;
    };

    /** One channel of the mixer session. */
    struct ChannelData
    {
        static constexpr std::int32_t currentVersion = 2;   // 2: nine sends are stored

        std::int32_t version = currentVersion;
        ChannelUID uid;
        std::string name;
        bool stereo = false;
        float inputLevelDB = 0.0f;
        bool solo = false;
        std::uint32_t colour = 0;        // ARGB
        std::int32_t position = -1;      // place in the mixer view; -1 for none
        std::array<ChannelMixData, numMixes> mixes {};

        /** Input level -12 dB; every send at 0 dB, not muted, linked, enabled except the chat mix. */
        void resetLevels();

        bool operator== (const ChannelData&) const = default;
    };

    /** The sound pads' channel: the members and stored form of any channel. */
    struct SoundsChannelData : ChannelData
    {
        bool operator== (const SoundsChannelData&) const = default;
    };

    /** A channel slot that takes a device, with what the session remembers of the device. Of the four
        processing blocks only the enabled flags are stored. */
    struct AudioDeviceChannelData : ChannelData
    {
        std::uint16_t product = 0;              // USB product id
        std::string fwVersion;
        std::string sn;
        CompressorParams compressor;
        NoiseGateParams noiseGate;
        VeylaExciterParams veylaExciter;
        DunmorParams dunmor;
        bool pad = false;
        std::uint8_t hpf = 0;
        bool hfBoost = false;
        std::uint8_t gainAssist = 2;
        std::uint8_t noiseReduction = 0;        // carried for the channel, not written to the file
        bool isNonTalmirDevice = false;         // a sound device of another maker
        std::string nonTalmirDeviceUID;
        std::string nonTalmirDeviceName;
        std::uint8_t numDeviceChannels = 0;
        std::uint8_t numDeviceOutputChannels = 0;
        std::uint32_t nonTalmirChannelsMask = 0;
        std::int32_t headphoneIndex = -1;       // the headphone output the device drives; -1 none

        /** Fills a freshly assigned entry (its channel part and product already set) from the
            remembered switches, adding the default entry for an unseen source, and from the device's
            active record (none: the entry's own values stay). Every send ends at 0 dB, linked, enabled
            except the monitor mix. */
        void initFromDevice (SessionDeviceAccess& devices, std::map<ChannelUID, CachedDevice>& cache);

        bool operator== (const AudioDeviceChannelData&) const = default;
    };

    std::int32_t version = currentVersion;
    std::vector<AudioDeviceChannelData> audioDevices;   // the session writes its seven slots
    std::vector<ChannelData> virtualDevices;            // the session writes its six virtual channels
    SoundsChannelData sounds;
    std::uint32_t numTotalRecordings = 0;
    bool headphoneMute = false;
    bool monitorMute = false;
    std::map<ChannelUID, CachedDevice> cachedDevices;   // processing switches per device

    bool operator== (const SessionData&) const = default;
};
