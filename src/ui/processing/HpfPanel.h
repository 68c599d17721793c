#pragma once

#include <session/MixoraSession.h>
#include <ui/widgets/ToggleButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The microphone's high-pass filter on the channel-details page: OFF, the low cut ("75Hz", or
    "60Hz" with a single choice beside OFF on product 74) and "150Hz". Dormant until its owner sets
    `active`; while active it follows the channel's product and high-pass setting, and a click
    writes the choice (0, 1 or 2). Message thread. */
class HpfPanel : public juce::Component,
                 public juce::Button::Listener
{
public:
    /** channel must outlive the panel. */
    explicit HpfPanel (MixoraSession::AudioDeviceChannel& channel);
    ~HpfPanel() override;

    /** Follows and edits the channel while true. */
    LocalProperty<bool> active { false };

    /** The product whose filter has a single fixed low cut at 60 Hz. */
    static constexpr std::uint16_t fixed60HzProduct = 74;

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::Label title;
    std::array<std::unique_ptr<ToggleButton>, 3> toggles;   // OFF, low cut, 150 Hz
    std::array<juce::Label, 3> labels;

private:
    void activate (bool isActive);
    void showProduct (std::uint16_t product);
    void showValue (HighPassFiltrable value);

    MixoraSession::AudioDeviceChannel& channel;
    bool twoColumns = false;
    sigslot::scoped_connection productConnection, valueConnection, activeConnection;

    JUCE_DECLARE_NON_COPYABLE (HpfPanel)
};
