#include "MixoraApplication.h"

#include <sync/StringConstants.h>

namespace
{
class EmptyMainWindow final : public juce::DocumentWindow
{
public:
    explicit EmptyMainWindow (const juce::String& name)
        : juce::DocumentWindow (name, juce::Colours::black, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (false);
        setResizable (true, false);
        centreWithSize (1280, 800);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};
} // namespace

const juce::String MixoraApplication::getApplicationName()
{
    return Consts::programName;
}

const juce::String MixoraApplication::getApplicationVersion()
{
    return "1.3.47";
}

void MixoraApplication::initialise (const juce::String&)
{
    mainWindow = std::make_unique<EmptyMainWindow> (getApplicationName());
}

void MixoraApplication::shutdown()
{
    mainWindow = nullptr;
}
