#pragma once

#include "FirmwareUpdateComponent.h"

/** The mark of a row whose device needs nothing: a green disc with a white tick. */
class FirmwareUpdateComponent::Tick : public juce::Component
{
public:
    static constexpr juce::uint32 discColour = 0xff10c200;

    Tick() = default;
    void paint (juce::Graphics& g) override;
};
