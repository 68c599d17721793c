#pragma once

#include <engine/AudioIODevices.h>
#include <session/MixoraSession.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Which channels of another maker's input device a mixer channel can take: one channel (a single
    mask) or two neighbouring ones (a pair mask), bit i for channel i + 1. Only the first 32 channels
    of a device can be offered. */
namespace InputChannelMasks
{
/** A device's masks in menu order. */
struct Masks
{
    std::vector<std::uint32_t> singles;
    std::vector<std::uint32_t> pairs;

    bool empty() const noexcept { return singles.empty() && pairs.empty(); }
    bool operator== (const Masks&) const = default;
};

/** The masks of the device whose key is deviceKey in devices; none when it is not listed. */
Masks ofDevice (const juce::String& deviceKey, const std::vector<AudioEndpointEntry>& devices);

/** The masks of that device that share no channel with what the session's other-maker channels on
    the same device take; the channel whose uid is leftOut does not count (the empty uid: every one
    counts). */
Masks freeOfDevice (const juce::String& deviceKey, const std::vector<AudioEndpointEntry>& devices, const MixoraSession& session,
                    const ChannelUID& leftOut);

/** "CH 1 & CH 3" for mask 5 (translated "CH " parts); the translated SELECT_CHANNELS for mask 0. */
juce::String text (std::uint32_t mask);
} // namespace InputChannelMasks
