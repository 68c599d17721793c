#include "MainComponent.h"

#include <platform/desktop/TransientWindow.h>

#include <engine/backend/MixoraEngine.h>

#include <cstdint>

MainComponent::MainComponent (MixoraEngine& engine, ApplicationSettings& settings, MixoraKeyListener& keyListener, LocalProperty<bool>& windowIsActive,
                              Signal& restartRequest, Signal& deleteRecordingRequested, QuitHandler& quitHandler)
    : quitPromptWindow (&settings, &quitHandler), settingsWindow (&settings, &restartRequest)
{
    detailsOverlay = std::make_unique<ShowDetailsOverlay> (engine.getSession(), engine.getDeviceSession(), engine.getMixer(), engine.usbHostOnUsb2,
                                                           engine.usbHostOnUsb2Is74);
    body = std::make_unique<Body> (engine.getMixer(), engine.getHidDevices(), engine.getSession(), engine.getSmartPads(),
                                   engine.getPodcastsContent(), engine.getFilePlayer(), engine.getRecorder(), engine.getExporter(),
                                   engine.getSoundPadAssigner(), engine.getAudioIODevices(), engine.getFormatManager(), engine.uiMode,
                                   nextMarkerPosition, previousMarkerPosition, deleteRecordingRequested, *detailsOverlay, mainMenuSelected,
                                   engine.usbHostOnUsb2, engine.usbHostOnUsb2Is74, engine.getDeviceSession());
    top = std::make_unique<Top> (engine.getMixer(), engine.getRecorder(), engine.getHidDevices(), engine.getFirmwareUpdater(),
                                 engine.getSession(), keyListener, mainMenuSelected, engine.uiMode, engine.getSession().selectedMix,
                                 sessionEditWindow.shown, windowIsActive);
    // Takes are written inside the product folder: its volume decides whether one can start.
    top->setFreeSpaceSource ([folder = engine.getProductFolder()] { return folder.getBytesFreeOnVolume(); });
    bottom = std::make_unique<Bottom> (engine.getSession(), engine.getAudioIODevices(), settings, engine.uiMode);
    setOpaque (true);
    setComponentID ("MainComponent");
    addAndMakeVisible (*top);
    addAndMakeVisible (*body);
    addAndMakeVisible (*bottom);
    addChildComponent (*detailsOverlay);
    setSize (defaultWidth, defaultHeight);

    auto* appUpdater = engine.getAppUpdater();

    if (appUpdater != nullptr)
    {
        updatePromptWindow = std::make_unique<CoheraUpdatePromptWindow> (*appUpdater);
        addChildComponent (*updatePromptWindow);
    }

    firmwareUpdateWindow = std::make_unique<FirmwareUpdateWindow> (engine.getDeviceSession(), engine.getHidDevices(),
                                                                   engine.getFirmwareUpdater(), engine.getBackup(),
                                                                   engine.getFactoryResetter(), engine.getFirmwareData());
    auto& watcher = engine.getFirmwareWatcher();
    connections.emplace_back (watcher.updateNeeded.connect ([this, &engine] {
        engine.getSession().updateFirmwareFlags();
        showFirmwareUpdateWindow();
    }));
    connections.emplace_back (watcher.firmwareWindowRequested.connect ([this] { showFirmwareUpdateWindow(); }));

    connections.emplace_back (quitHandler.quitPromptRequested.connect ([this] { quitPromptWindow.isShown.set (true); }));
    connections.emplace_back (quitPromptWindow.isShown.changed.connect ([this] (bool on) {
        if (on)
            markPromptAsTheMainWindows();
        quitPromptWindow.setVisible (on);
        if (on)
            quitPromptWindow.toFront (true);
    }));
}

MainComponent::~MainComponent()
{
    // The bars hold slots on the page's and the windows' observables: they go first.
    bottom.reset();
    top.reset();
}

void MainComponent::showUpdatePrompt()
{
    if (updatePromptWindow != nullptr)
        updatePromptWindow->visibilityRequested (true);
}

void MainComponent::showFirmwareUpdateWindow()
{
    firmwareUpdateWindow->show (this);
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
    // Only seen while the bars and the page are still being laid out.
    g.fillAll (juce::Colour (0xff1e1e1e));
}

void MainComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int t = juce::jmin (h, topBarHeight);
    const int b = juce::jmin (h - t, bottomBarHeight);
    top->setBounds (0, 0, w, t);
    bottom->setBounds (0, h - b, w, b);
    body->setBounds (0, t, w, h - t - b);
    detailsOverlay->setBounds (getLocalBounds());   // over the whole window, bars included
}
