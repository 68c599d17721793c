#pragma once

#include <sync/Property_Base.h>
#include <ui/widgets/ToggleButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The "Instrument" switch of the console's first input on the channel-details page, beside its
    phantom-power switch. On while the input's type is 1 (instrument); a click writes 3 (microphone)
    from 1, else 1. It keeps the partner flag (the phantom-power panel's `toggleEnabled`) equal to
    "not instrument": phantom power can be switched only on a microphone input. The phantom-power
    value itself is never touched here. Follows the type from construction. Message thread. */
class MicInstrumentPanel : public juce::Component,
                           public juce::Button::Listener
{
public:
    /** Both must outlive the panel. */
    MicInstrumentPanel (LocalProperty<int>& microphoneType, LocalProperty<bool>& phantomPowerEnabled);
    ~MicInstrumentPanel() override;

    static constexpr int instrumentValue = 1;
    static constexpr int microphoneValue = 3;

    /** Where "Instrument" is painted. */
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    std::unique_ptr<ToggleButton> toggle;

private:
    void showValue (int value);

    LocalProperty<int>& microphoneType;
    LocalProperty<bool>& phantomPowerEnabled;
    juce::Rectangle<int> textArea;
    sigslot::scoped_connection valueConnection;

    JUCE_DECLARE_NON_COPYABLE (MicInstrumentPanel)
};
