#pragma once

#include "Body.h"
#include "Bottom.h"
#include "MainMenuOption.h"
#include "Top.h"

#include <ui/assignment/SessionEditWindow.h>
#include <ui/settings/SettingsWindow.h>
#include <ui/settings/ShowDetailsOverlay.h>

#include <app/shell/AboutBox.h>
#include <app/shell/MixoraKeyListener.h>
#include <app/shell/QuitHandler.h>
#include <app/shell/QuitPromptWindow.h>
#include <firmware/window/CoheraUpdatePromptWindow.h>
#include <firmware/window/FirmwareUpdateWindow.h>

class MixoraEngine;

/** The main window's content: the top bar, the page area and the bottom bar, and the windows that
    open from it: channel assignment, the update prompt, the quit prompt (shown when the quit handler
    asks for it) and the about box. */
class MainComponent : public juce::Component
{
public:
    using Signal = sigslot::signal_base<sigslot::detail::null_mutex>;

    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 595;

    using MenuSignal = sigslot::signal_base<sigslot::detail::null_mutex, MainMenuOption>;

    static constexpr int topBarHeight = 76;
    static constexpr int bottomBarHeight = 76;

    /** Everything referred to must outlive the component. windowIsActive: the main window's. The
        update prompt offers the engine's application updater, if it has one; the firmware window
        opens when the engine's firmware watcher finds a device to update. */
    MainComponent (MixoraEngine& engine, ApplicationSettings& settings, MixoraKeyListener& keyListener, LocalProperty<bool>& windowIsActive,
                   Signal& restartRequest, Signal& deleteRecordingRequested, QuitHandler& quitHandler);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Offers the application update over the whole component; nothing without an updater. */
    void showUpdatePrompt();
    /** Opens the firmware window centred on this component (or brings it to the front). */
    void showFirmwareUpdateWindow();

    MenuSignal mainMenuSelected;                                 // the menu, the bars and the strips ask for a window
    LocalProperty<juce::int64> nextMarkerPosition { -1 };        // the recording marker after the play head, -1 none
    LocalProperty<juce::int64> previousMarkerPosition { -1 };    // the one before it, -1 none

    SessionEditWindow sessionEditWindow;
    std::unique_ptr<CoheraUpdatePromptWindow> updatePromptWindow;   // a hidden child; none without an updater
    std::unique_ptr<FirmwareUpdateWindow> firmwareUpdateWindow;     // a window of its own, kept for the component's life
    QuitPromptWindow quitPromptWindow;
    AboutBox aboutBox;
    SettingsWindow settingsWindow;
    std::unique_ptr<ShowDetailsOverlay> detailsOverlay;   // over the whole component while a channel is shown
    std::unique_ptr<Body> body;
    std::unique_ptr<Top> top;
    std::unique_ptr<Bottom> bottom;

private:
    /** Marks the quit prompt's window as the main window's own, so it opens above it. */
    void markPromptAsTheMainWindows();

    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};
