#pragma once

#include "CoheraUpdatePromptComponent.h"

/** The application-update prompt: a dialog laid over its parent (the main component) that dims it
    with a half-transparent black and shows its content centred. Raising visibilityRequested with
    true offers the update, false hides it. It closes only through its buttons and the end of the
    job: neither its close button nor the escape key close it. Message thread only. */
class CoheraUpdatePromptWindow : public juce::DialogWindow
{
public:
    /** The updater outlives the prompt. Made hidden, not on the desktop: its owner adds it as a
        child. */
    explicit CoheraUpdatePromptWindow (CoheraAppUpdater& updater);
    ~CoheraUpdatePromptWindow() override;

    CoheraUpdatePromptComponent::VisibilitySignal visibilityRequested;   // true: offer the update; false: hide
    CoheraUpdatePromptComponent content;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Keeps the prompt over the whole of its parent. */
    void parentSizeChanged() override;
    /** Does nothing. */
    void closeButtonPressed() override;

    static constexpr const char* title = "Update App Window";

private:
    sigslot::scoped_connection visibilityConnection;

    JUCE_DECLARE_NON_COPYABLE (CoheraUpdatePromptWindow)
};
