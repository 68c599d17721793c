#pragma once

#include <ui/widgets/ColouredDrawableButton.h>

#include <session/MixoraSession.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A channel's input gain in whole-decibel steps: a "GAIN" title, a lower and a raise button on either
    side of the level in dB, and the unit beneath. A step goes one decibel from the present level and
    stays within the channel's input range; the button that would leave it is disabled. While `active`
    the panel follows the channel's level; an inactive panel keeps what it last showed. The system and
    other-maker strips show it, the channel-details pages build it too. Message thread. */
class InputLevelPanel : public juce::Component,
                        public juce::Button::Listener
{
public:
    /** channel must outlive the panel. */
    InputLevelPanel (MixoraSession::Channel& channel, juce::Colour backgroundColour, juce::Colour buttonColour);
    ~InputLevelPanel() override;

    LocalProperty<bool> active { false };          // the panel follows the channel
    LocalProperty<bool> updating { false };        // the step buttons' enablement is being set
    LocalProperty<bool> offsetDisplay { false };   // the display shows the level raised by 22

    /** Shows level (no number for a non-finite one) and enables the steps it allows. */
    void showValue (float level);

    void buttonClicked (juce::Button* button) override;
    void enablementChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

protected:
    void onActiveChanged (bool isActive);
    /** The enablement of the two step buttons for the shown level and the panel's own state. */
    void refreshStepButtons();

    MixoraSession::Channel& channel;
    const juce::Colour backgroundColour;

    juce::Label titleLabel;
    ColouredDrawableButton upButton;
    ColouredDrawableButton downButton;
    juce::Label valueLabel;
    juce::Label unitLabel;

private:
    float shownLevel = 0.0f;
    std::vector<sigslot::scoped_connection> channelConnections;   // held while active
    sigslot::scoped_connection activeConnection, offsetConnection;

    JUCE_DECLARE_NON_COPYABLE (InputLevelPanel)
};
