/*
 * Declares the prompt's view, which holds the settings, the quit handler and the shown flag as
 * plain pointers, so all three must outlive it.
 */
#pragma once

#include <app/settings/ApplicationSettings.h>
#include "QuitHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The quit prompt's content: keep running in the tray or quit, and whether to ask again next time. */
class QuitPromptComponent : public juce::Component,
                            public juce::Button::Listener
{
public:
    using ShownProperty = LocalProperty<bool>;

    QuitPromptComponent (ApplicationSettings* settings, QuitHandler* quitHandler, ShownProperty* isShown);
    ~QuitPromptComponent() override;

    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton runInBackgroundButton { "Outlined" };
    juce::TextButton quitButton { "Outlined" };
    /* Ticked means ask again; only an unticked toggle makes a click save its choice. */
    juce::ToggleButton askEachTimeToggle;

private:
    ApplicationSettings* settings;
    QuitHandler* quitHandler;
    ShownProperty* isShown;
    /* Disconnects when destroyed, so isShown cannot call into a component that is gone. */
    sigslot::scoped_connection shownConnection;

    JUCE_DECLARE_NON_COPYABLE (QuitPromptComponent)
};
