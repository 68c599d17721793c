#include "SyncColourConversion.h"

#include <cmath>
#include <limits>

juce::var SyncValueConversion<juce::Colour>::toVar (juce::Colour value)
{
    return juce::String::toHexString ((int) value.getARGB());
}

juce::Colour SyncValueConversion<juce::Colour>::fromVar (const juce::var& v)
{
    // JUCE's text of a double converts it to int on the way, which the language leaves undefined for
    // NaN, the infinities and values outside the int range: a peer that sends one gets colour 0.
    if (v.isDouble())
    {
        const auto d = (double) v;
        if (! std::isfinite (d) || d <= (double) std::numeric_limits<int>::min() || d >= (double) std::numeric_limits<int>::max())
            return juce::Colour (0u);
    }

    return juce::Colour ((juce::uint32) v.toString().getHexValue32());
}
