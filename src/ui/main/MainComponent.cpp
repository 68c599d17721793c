#include "MainComponent.h"

#include <platform/desktop/TransientWindow.h>

#include <cstdint>

MainComponent::MainComponent (ApplicationSettings* settings, Signal* restartRequest, QuitHandler* quitHandler, CoheraAppUpdater* appUpdater)
    : quitPromptWindow (settings, quitHandler), settingsWindow (settings, restartRequest)
{
    setSize (defaultWidth, defaultHeight);

    if (appUpdater != nullptr)
    {
        updatePromptWindow = std::make_unique<CoheraUpdatePromptWindow> (*appUpdater);
        addChildComponent (*updatePromptWindow);
    }

    connections.emplace_back (quitHandler->quitPromptRequested.connect ([this] { quitPromptWindow.isShown.set (true); }));
    connections.emplace_back (quitPromptWindow.isShown.changed.connect ([this] (bool on) {
        if (on)
            markPromptAsTheMainWindows();
        quitPromptWindow.setVisible (on);
        if (on)
            quitPromptWindow.toFront (true);
    }));
}

MainComponent::~MainComponent() = default;

void MainComponent::showUpdatePrompt()
{
    if (updatePromptWindow != nullptr)
        updatePromptWindow->visibilityRequested (true);
}

void MainComponent::markPromptAsTheMainWindows()
{
    // A window manager stacks a window that belongs to another above it; without the mark the prompt
    // can open behind the main window. The main window's native window is made anew each time it
    // comes back to the desktop, so the mark is set at each showing.
    auto* mainWindow = getTopLevelComponent();
    if (mainWindow == this || ! mainWindow->isOnDesktop() || ! quitPromptWindow.isOnDesktop())
        return;

    const auto windowId = [] (const juce::Component& c) {
        return static_cast<unsigned long> (reinterpret_cast<std::uintptr_t> (c.getWindowHandle()));
    };
    platform::desktop::setTransientFor (windowId (quitPromptWindow), windowId (*mainWindow));
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
}
