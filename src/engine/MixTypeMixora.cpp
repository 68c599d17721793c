/*
 * Looks a mix's key up in a table that must keep the enum's order, and translates it before
 * upper-casing, so the translation is found under the key as written.
 */
#include "MixTypeMixora.h"

juce::String mixDisplayName (MixTypeMixora mix, int numHeadphoneOutputs)
{
    static constexpr const char* keys[] = { "STREAM", "HEADPHONE", "HEADPHONE", "HEADPHONE", "HEADPHONE",
                                            "CHAT",   "RECORDING", "MONITOR",   "USB2" };
    const auto index = toIndex (mix);
    if (index < 0 || index >= static_cast<int> (std::size (keys)))
        return {};

    auto name = juce::translate (keys[index]).toUpperCase();
    if (index >= 2 && index <= 4)
        name << " " << index;
    else if (index == 1 && numHeadphoneOutputs > 1)
        name << " 1";
    return name;
}
