/*
 * Works out, as bit masks, which channels of an input device can be taken, and names a mask for
 * display. freeOfDevice starts from the full list that ofDevice gives and drops each mask that
 * touches a channel the session already uses.
 */
#include "InputChannelMasks.h"

#include <algorithm>

namespace InputChannelMasks
{
namespace
{
constexpr int maskBits = 32;
} // namespace

Masks ofDevice (const juce::String& deviceKey, const std::vector<AudioEndpointEntry>& devices)
{
    Masks masks;
    const auto it = std::find_if (devices.begin(), devices.end(), [&] (const AudioEndpointEntry& e) { return e.key == deviceKey; });
    if (it == devices.end())
        return masks;

    // Shifting a 32-bit value by 32 or more is undefined, so the count is capped; a negative count
    // gives no masks. Four channels give singles 1, 2, 4, 8 and pairs 3, 6, 12.
    const auto n = std::clamp (it->channels, 0, maskBits);
    for (int i = 0; i < n; ++i)
        masks.singles.push_back (1u << i);
    for (int i = 0; i + 1 < n; ++i)
        masks.pairs.push_back ((1u << i) | (1u << (i + 1)));
    return masks;
}

Masks freeOfDevice (const juce::String& deviceKey, const std::vector<AudioEndpointEntry>& devices, const MixoraSession& session,
                    const ChannelUID& leftOut)
{
    std::uint32_t used = 0;
    for (const auto& slot : session.deviceChannels)
    {
        const auto uid = slot.uid.get();
        if (uid == leftOut || ! uid.isFixedInputUID() || slot.nonTalmirDeviceUID.get() != deviceKey)
            continue;
        used |= slot.nonTalmirChannelsMask.get();
    }

    auto masks = ofDevice (deviceKey, devices);
    // With channel 2 of four in use (used = 2), singles 1, 4 and 8 remain, but only pair 12, as 3
    // and 6 contain that channel.
    const auto taken = [used] (std::uint32_t m) { return (m & used) != 0; };
    masks.singles.erase (std::remove_if (masks.singles.begin(), masks.singles.end(), taken), masks.singles.end());
    masks.pairs.erase (std::remove_if (masks.pairs.begin(), masks.pairs.end(), taken), masks.pairs.end());
    return masks;
}

juce::String text (std::uint32_t mask)
{
    if (mask == 0)
        return juce::translate ("SELECT_CHANNELS");

    juce::StringArray parts;
    for (int i = 0; i < maskBits; ++i)
        if ((mask & (1u << i)) != 0)
            parts.add (juce::translate ("CH ") + juce::String (i + 1));
    return parts.joinIntoString (" & ");
}
} // namespace InputChannelMasks
