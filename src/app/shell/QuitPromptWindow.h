#pragma once

#include "QuitPromptComponent.h"

/** The window of the quit prompt. Its visibility follows isShown, which its owner watches; it never
    deletes itself. */
class QuitPromptWindow : public juce::DocumentWindow
{
public:
    QuitPromptWindow (ApplicationSettings* settings, QuitHandler* quitHandler);
    ~QuitPromptWindow() override;

    /** Only clears isShown. */
    void closeButtonPressed() override;

    LocalProperty<bool> isShown { false };   // whether the prompt is requested open
    QuitPromptComponent component;

    JUCE_DECLARE_NON_COPYABLE (QuitPromptWindow)
};
