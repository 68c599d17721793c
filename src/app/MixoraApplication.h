#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: owns the main window for the life of the message loop. */
class MixoraApplication final : public juce::JUCEApplication
{
public:
    MixoraApplication() = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::DocumentWindow> mainWindow;
};
