#pragma once

#include <devices/records/WirelessDeviceTypes.h>
#include <sync/Property_Base.h>
#include <ui/widgets/ToggleButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** A transmitter's gain assist on the channel-details page: Off, Auto and Dynamic. The device
    stores Auto as 0 and Dynamic as 1; Off is 22 on transmitters whose modes from 2 up carry a
    level (`extendedOff`), else 2. Every value but 0 and 1 shows Off. Follows the property from
    construction. Message thread. */
class GainAssistPanel : public juce::Component,
                        public juce::Button::Listener
{
public:
    using Mode = WirelessDeviceTypes::GainAssistMode;

    /** mode must outlive the panel. */
    GainAssistPanel (LocalProperty<Mode>& mode, bool extendedOff);
    ~GainAssistPanel() override;

    static constexpr int autoValue = 0;
    static constexpr int dynamicValue = 1;
    static constexpr int plainOffValue = 2;
    static constexpr int extendedOffValue = 22;

    /** The value a click on Off writes. */
    int offValue() const noexcept { return extendedOff ? extendedOffValue : plainOffValue; }

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::Label title;
    std::array<std::unique_ptr<ToggleButton>, 3> toggles;   // Off, Auto, Dynamic
    std::array<juce::Label, 3> labels;

private:
    void showValue (Mode value);

    LocalProperty<Mode>& mode;
    const bool extendedOff;
    sigslot::scoped_connection valueConnection;

    JUCE_DECLARE_NON_COPYABLE (GainAssistPanel)
};
