#pragma once

#include "Property_Base.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A buffer equals only itself: same shape and the same channel pointers. For the audio code: needs
    the audio part of JUCE. */
template <>
struct PropertyEquality<juce::AudioBuffer<float>>
{
    static bool equal (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) noexcept
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (a.getReadPointer (ch) != b.getReadPointer (ch))
                return false;

        return true;
    }

    static bool bindingEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) noexcept { return equal (a, b); }
};
