#include "MainComponent.h"

#include <platform/desktop/TransientWindow.h>

#include <engine/backend/MixoraEngine.h>

#include <cstdint>

MainComponent::MainComponent (MixoraEngine& engine, ApplicationSettings& settings, MixoraKeyListener&, LocalProperty<bool>&,
                              Signal& restartRequest, Signal& deleteRecordingRequested, QuitHandler& quitHandler)
    : quitPromptWindow (&settings, &quitHandler), settingsWindow (&settings, &restartRequest)
{
    detailsOverlay = std::make_unique<ShowDetailsOverlay> (engine.getSession(), engine.getMixer(), engine.usbHostOnUsb2, engine.usbHostOnUsb2Is74);
    body = std::make_unique<Body> (engine.getMixer(), engine.getHidDevices(), engine.getSession(), engine.getSmartPads(),
                                   engine.getPodcastsContent(), engine.getFilePlayer(), engine.getRecorder(), engine.getExporter(),
                                   engine.getSoundPadAssigner(), engine.getAudioIODevices(), engine.getFormatManager(), engine.uiMode,
                                   nextMarkerPosition, previousMarkerPosition, deleteRecordingRequested, *detailsOverlay, mainMenuSelected,
                                   engine.usbHostOnUsb2, engine.usbHostOnUsb2Is74, engine.getDeviceSession());
    setOpaque (true);
    setComponentID ("MainComponent");
    addAndMakeVisible (*body);
    addChildComponent (*detailsOverlay);
    setSize (defaultWidth, defaultHeight);

    auto* appUpdater = engine.getAppUpdater();

    if (appUpdater != nullptr)
    {
        updatePromptWindow = std::make_unique<CoheraUpdatePromptWindow> (*appUpdater);
        addChildComponent (*updatePromptWindow);
    }

    connections.emplace_back (quitHandler.quitPromptRequested.connect ([this] { quitPromptWindow.isShown.set (true); }));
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
    // The bands above and below the page area.
    g.fillAll (juce::Colour (0xff1e1e1e));
}

void MainComponent::resized()
{
    const int w = getWidth();
    const int h = juce::jmax (0, getHeight() - topBarHeight - bottomBarHeight);
    body->setBounds (0, topBarHeight, w, h);
    detailsOverlay->setBounds (0, topBarHeight, w, h);
}
