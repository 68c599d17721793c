#pragma once

// The rules the mixer session's parts share: which kinds of device do what, how a slot's records are
// found, and small list helpers. Internal to the session's implementation files.

#include "MixoraSession.h"

#include <devices/session/DeviceKinds.h>
#include <firmware/catalogue/DeviceKindRules.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace MixoraSessionRules
{
using Mix = MixTypeMixora;
using Input = MixerChannelTypeMixora;

inline constexpr std::int32_t consoleKind = DeviceKind::console;
inline constexpr std::uint32_t soundPadPair = 24;
inline constexpr juce::uint32 soundsColour = 0xFF9EFF00;

inline bool inRange (int v, int lo, int hi) noexcept { return v >= lo && v <= hi; }

/** Kinds whose headphone output and monitoring the session drives. */
inline bool isHeadphoneKind (int kind) noexcept { return kind == consoleKind || inRange (kind, 22, 30); }

/** The loudest a device's headphone output goes, in dB. */
inline float deviceCeilingDB (int kind) noexcept { return kind == consoleKind || inRange (kind, 22, 29) ? 6.0f : 0.0f; }

/** Kinds whose own mute switch follows the stream send's mute. */
inline bool hasMuteSwitch (int kind) noexcept { return kind == 24 || kind == 27 || kind == 29 || kind == 30; }

/** The console's channel group of an input mask, or -1. */
inline int consoleGroup (std::uint32_t mask) noexcept
{
    switch (mask)
    {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 24: return 3;
        case 96: return 5;
        case 384: return 6;
        default: return -1;
    }
}

inline bool isGeneric (const ChannelUID& u) noexcept { return u.isFixedInputUID(); }

/** Whether another maker's input may carry mask as its choice of channels on a device of channelCount
    capture channels: one channel, or two neighbouring ones, all below the count and below 32. */
inline bool isChannelChoice (std::uint32_t mask, int channelCount) noexcept
{
    const int count = std::clamp (channelCount, 0, 32);
    const int lowest = std::countr_zero (mask);
    const int width = std::popcount (mask);
    if (mask == 0 || width > 2 || lowest + width > count)
        return false;
    return width == 1 || mask == (3u << lowest);
}
inline bool isEmpty (const ChannelUID& u) noexcept { return u == ChannelUID {}; }
inline bool isSoundPadPair (const ChannelUID& u) noexcept { return u.uid.kind == consoleKind && u.inputChannelBitmap == soundPadPair; }
/** A maker's device: not empty, not generic, not one of the fixed kind-0 sources. */
inline bool isMakerDevice (const ChannelUID& u) noexcept { return u.uid.kind != 0; }

inline float toGain (float dB) { return std::pow (10.0f, dB / 20.0f); }

template <typename T>
inline void addOnce (std::vector<T>& list, const T& v)
{
    if (std::find (list.begin(), list.end(), v) == list.end())
        list.push_back (v);
}

template <typename T>
inline void eraseAll (std::vector<T>& list, const T& v)
{
    list.erase (std::remove (list.begin(), list.end(), v), list.end());
}

template <typename T>
inline bool contains (const std::vector<T>& list, const T& v)
{
    return std::find (list.begin(), list.end(), v) != list.end();
}

/** Saves a guard flag, raises it, and puts the saved value back at the end of the scope. */
struct GuardScope
{
    explicit GuardScope (bool& f) : flag (f), saved (f) { flag = true; }
    ~GuardScope() { flag = saved; }
    bool& flag;
    bool saved;
};

/** A virtual or sounds channel's entry as `addChannel` makes it: stereo, -12 dB in, every send at 0 dB
    and linked, the chat send disabled. */
inline SessionData::ChannelData makeEntry (const ChannelUID& uid, const juce::String& name, juce::Colour colour, int position)
{
    SessionData::ChannelData e;
    e.uid = uid;
    e.name = name.toStdString();
    e.stereo = true;
    e.resetLevels();
    e.colour = colour.getARGB();
    e.position = position;
    return e;
}

/** The source an entry names; an entry of the oldest format counted the inputs from 0. */
inline ChannelUID entryUid (const SessionData::ChannelData& e)
{
    auto u = e.uid;
    if (e.version == 0)
        ++u.inputChannelBitmap;
    return u;
}

/** Whether device slot i may hold u: the console's pairs only their own slots, any other device or
    generic input only slots 0 to 3; nothing else. */
inline bool fitsDeviceSlot (const ChannelUID& u, int slot)
{
    if (isEmpty (u))
        return true;
    if (u.uid.kind == consoleKind)
        switch (u.inputChannelBitmap)
        {
            case soundPadPair: return slot == 6;
            case 96: return slot == 4;
            case 384: return slot == 5;
            default: break;
        }
    if (! inRange (slot, 0, 3))
        return false;
    return isGeneric (u) || (isMakerDevice (u) && u.uid.isValid() && u.inputChannelBitmap != 0);
}

inline LevelSetting* monitorRecord (DeviceState& record, const ChannelUID& u)
{
    if (u.uid.kind == consoleKind)
    {
        const int g = consoleGroup (u.inputChannelBitmap);
        return g < 0 ? nullptr : &record.settings.levelSettings[static_cast<size_t> (g)];
    }
    if (u.uid.kind == DeviceKind::twoInputDevice && u.inputChannelBitmap != 1)
        return &record.levelSetting2;
    return &record.levelSetting;
}

inline InputEndpointState& levelRecord (DeviceState& record, const ChannelUID& u)
{
    return u.uid.kind == DeviceKind::twoInputDevice && u.inputChannelBitmap != 1 ? record.inputEndpoint2 : record.inputEndpoint;
}

inline ConsoleSourceSettings* consoleSource (DeviceState& record, const ChannelUID& u)
{
    const int g = consoleGroup (u.inputChannelBitmap);
    return g < 0 ? nullptr : &record.settings.sources[static_cast<size_t> (g)];
}

/** The console input's gain for its input type: the first gain for type 1, else the second (the one
    masks 2 and 4 use). */
inline LocalProperty<int>& consoleGain (ConsoleSourceSettings& source, int inputType)
{
    return inputType == 1 ? source.microphoneGain : source.digitalGain;
}

inline LocalProperty<bool>* deviceMuteSwitch (DeviceState& record, int kind)
{
    switch (kind)
    {
        case 24: return &record.pettar.inputMute;
        case 27: return &record.hadrel.inputMute;
        case 29: return &record.lornicMini.inputMute;
        case 30: return &record.zelbin.inputMute;
        default: return nullptr;
    }
}

inline bool ownsProcessingOnDevice (int kind, std::uint16_t product) noexcept
{
    return kind == consoleKind || kind == 30 || kind == 31 || product == 51 || product == 58 || product == 62;
}
} // namespace MixoraSessionRules
