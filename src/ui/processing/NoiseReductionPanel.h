#pragma once

#include <devices/records/WirelessDeviceTypes.h>
#include <sync/Property_Base.h>
#include <ui/widgets/ToggleButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** A transmitter's noise reduction on the channel-details page: Off, Low and High, which the device
    stores as 0, 3 and 6. Follows the property from construction; a value of none of them shows no
    choice. Message thread. */
class NoiseReductionPanel : public juce::Component,
                            public juce::Button::Listener
{
public:
    using Mode = WirelessDeviceTypes::NoiseReductionMode;

    /** mode must outlive the panel. */
    explicit NoiseReductionPanel (LocalProperty<Mode>& mode);
    ~NoiseReductionPanel() override;

    /** The device's values of Off, Low and High. */
    static constexpr std::array<int, 3> values { 0, 3, 6 };

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::Label title;
    std::array<std::unique_ptr<ToggleButton>, 3> toggles;   // Off, Low, High
    std::array<juce::Label, 3> labels;

private:
    void showValue (Mode value);

    LocalProperty<Mode>& mode;
    sigslot::scoped_connection valueConnection;

    JUCE_DECLARE_NON_COPYABLE (NoiseReductionPanel)
};
