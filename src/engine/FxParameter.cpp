/*
 * Stores a parameter's name and value, and passes each value set to an optional callback.
 */
#include "FxParameter.h"

FxParameter::FxParameter (juce::String parameterName, std::function<void (float)> onValueChange)
    : name (std::move (parameterName)), onChange (std::move (onValueChange))
{
}

void FxParameter::setValue (float newValue)
{
    value = newValue;
    if (onChange)
        onChange (newValue);
}
