#pragma once

#include <sync/Property_Base.h>
#include <ui/widgets/ToggleButton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A labelled on/off switch for one boolean device setting of the channel-details page ("Pad",
    "P48"). Dormant until its owner sets `active`: while active it shows the property and a click
    writes the negation of the current value; while inactive it holds no subscription to it. The
    text is painted beside the switch (or below it in a panel taller than wide). Message thread. */
class TogglePropertyPanel : public juce::Component,
                            public juce::Button::Listener
{
public:
    /** property must outlive the panel. */
    TogglePropertyPanel (LocalProperty<bool>& property, juce::String text);
    ~TogglePropertyPanel() override;

    /** Follows and edits the property while true. */
    LocalProperty<bool> active { false };
    /** Whether the switch can be used; a disabled one and its text are drawn dimmed. */
    LocalProperty<bool> toggleEnabled { true };

    /** Where the text is painted. */
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    const juce::String& getText() const noexcept { return text; }

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    std::unique_ptr<ToggleButton> toggle;

private:
    void activate (bool isActive);
    void enableToggle (bool enabled);

    LocalProperty<bool>& property;
    juce::String text;
    juce::Rectangle<int> textArea;
    sigslot::scoped_connection propertyConnection;
    sigslot::scoped_connection activeConnection, enabledConnection;

    JUCE_DECLARE_NON_COPYABLE (TogglePropertyPanel)
};
