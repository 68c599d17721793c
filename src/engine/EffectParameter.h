#pragma once

#include <juce_core/juce_core.h>

/** A parameter of an effect processor as the effect chain and the settings see it: a value in 0..1,
    its default and its name. Set on the audio thread (from a relay) or before processing starts. */
class EffectParameter
{
public:
    EffectParameter() = default;
    virtual ~EffectParameter() = default;

    virtual float getValue() const = 0;
    virtual void setValue (float newValue) = 0;
    virtual float getDefaultValue() const = 0;
    /** The name, cut to at most maximumStringLength characters. */
    virtual juce::String getName (int maximumStringLength) const = 0;
    /** The unit shown after the value (empty: none). */
    virtual juce::String getLabel() const = 0;
    /** The value that a shown text stands for. */
    virtual float getValueForText (const juce::String& text) const = 0;

    JUCE_DECLARE_NON_COPYABLE (EffectParameter)
};
