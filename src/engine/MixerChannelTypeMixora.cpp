/*
 * Reads a channel type's label from a table in enum order; "SOUNDS" stands at both 6 and 16, so a
 * label does not identify a type.
 */
#include "MixerChannelTypeMixora.h"

juce::String channelTypeName (MixerChannelTypeMixora type)
{
    static constexpr const char* names[] = { "MIC1",  "MIC2", "MIC3",  "MIC4", "HDMI",    "USB2",     "SOUNDS",   "SYSTEM", "CHAT",
                                             "MUSIC", "GAME", "BROWSER", "VIRTUAL", "STREAM", "USB2 OUT", "MONITOR", "SOUNDS" };
    const auto index = toIndex (type);
    if (index < 0 || index >= static_cast<int> (std::size (names)))
        return {};
    return names[index];
}
