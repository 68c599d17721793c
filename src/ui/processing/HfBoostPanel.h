#pragma once

#include <session/MixoraSession.h>
#include <ui/widgets/ToggleButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The microphone's high-frequency boost on the channel-details page: a switch with a high-shelf
    icon beside it. Dormant until its owner sets `active`; while active it follows the channel's
    boost, and a click writes the negation. Message thread. */
class HfBoostPanel : public juce::Component,
                     public juce::Button::Listener
{
public:
    /** channel must outlive the panel. */
    explicit HfBoostPanel (MixoraSession::AudioDeviceChannel& channel);
    ~HfBoostPanel() override;

    /** Follows and edits the channel while true. */
    LocalProperty<bool> active { false };

    /** The box the icon is drawn in. */
    juce::Rectangle<int> getIconArea() const noexcept { return iconArea; }

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    std::unique_ptr<ToggleButton> toggle;

private:
    void activate (bool isActive);

    MixoraSession::AudioDeviceChannel& channel;
    std::unique_ptr<juce::Drawable> icon;
    juce::Rectangle<int> iconArea;
    sigslot::scoped_connection valueConnection, activeConnection;

    JUCE_DECLARE_NON_COPYABLE (HfBoostPanel)
};
