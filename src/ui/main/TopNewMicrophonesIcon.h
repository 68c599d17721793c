#pragma once

#include "Top.h"

/** The red badge that counts microphones that are present but have no channel: a plus for one, the
    number otherwise. The top bar keeps it hidden; nothing writes the count yet. */
class Top::NewMicrophonesIcon : public juce::Component
{
public:
    NewMicrophonesIcon();

    void paint (juce::Graphics& g) override;

    LocalProperty<int> count { 0 };

private:
    sigslot::scoped_connection countConnection;

    JUCE_DECLARE_NON_COPYABLE (NewMicrophonesIcon)
};
