#pragma once

#include "MeterComponent.h"
#include "MeterLevels.h"

#include <session/MixoraSession.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** A channel's input level: a thin horizontal meter over a legend band (grey for the quiet half, green
    from there with a tick at each end, red at the top). The owner feeds it with refreshMeter on its
    tick; while `active` the meter follows the channel's stereo flag. The system and other-maker strips
    show it, the channel-details pages build it too. Message thread. */
class InputMeterPanel : public juce::Component
{
public:
    /** channel must outlive the panel; meterLevels is the channel's readout (may be empty). */
    InputMeterPanel (MixoraSession::Channel& channel, MeterLevels meterLevels, juce::Colour backgroundColour);
    ~InputMeterPanel() override;

    /** Feeds the meter once from the channel's levels. */
    void refreshMeter();

    void resized() override;
    void paint (juce::Graphics& g) override;

    LocalProperty<bool> active { false };   // the meter follows the channel's stereo flag
    MeterComponent meter { MeterComponent::horizontal };

private:
    void onActiveChanged (bool isActive);

    MixoraSession::Channel& channel;
    MeterLevels meterLevels;
    const juce::Colour backgroundColour;

    sigslot::scoped_connection stereoConnection;   // held while active
    sigslot::scoped_connection activeConnection;

    JUCE_DECLARE_NON_COPYABLE (InputMeterPanel)
};
