#include "MainComponent.h"

MainComponent::MainComponent (ApplicationSettings* settings, Signal* restartRequest, QuitHandler* quitHandler)
    : quitPromptWindow (settings, quitHandler), settingsWindow (settings, restartRequest)
{
    setSize (defaultWidth, defaultHeight);

    connections.emplace_back (quitHandler->quitPromptRequested.connect ([this] { quitPromptWindow.isShown.set (true); }));
    connections.emplace_back (quitPromptWindow.isShown.changed.connect ([this] (bool on) {
        quitPromptWindow.setVisible (on);
        if (on)
            quitPromptWindow.toFront (true);
    }));
}

MainComponent::~MainComponent() = default;

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
}
