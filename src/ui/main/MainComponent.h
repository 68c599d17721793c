#pragma once

#include <ui/assignment/SessionEditWindow.h>
#include <ui/settings/SettingsWindow.h>

#include <app/shell/AboutBox.h>
#include <app/shell/QuitHandler.h>
#include <app/shell/QuitPromptWindow.h>
#include <firmware/window/CoheraUpdatePromptWindow.h>

/** The main window's content. It owns the windows that open from it: channel assignment, the update
    prompt, the quit prompt (shown when the quit handler asks for it) and the about box. */
class MainComponent : public juce::Component
{
public:
    using Signal = sigslot::signal_base<sigslot::detail::null_mutex>;

    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 595;

    /** appUpdater: the engine's application updater, for the update prompt; null for none. */
    MainComponent (ApplicationSettings* settings, Signal* restartRequest, QuitHandler* quitHandler, CoheraAppUpdater* appUpdater = nullptr);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;

    /** Offers the application update over the whole component; nothing without an updater. */
    void showUpdatePrompt();

    SessionEditWindow sessionEditWindow;
    std::unique_ptr<CoheraUpdatePromptWindow> updatePromptWindow;   // a hidden child; none without an updater
    QuitPromptWindow quitPromptWindow;
    AboutBox aboutBox;
    SettingsWindow settingsWindow;

private:
    /** Marks the quit prompt's window as the main window's own, so it opens above it. */
    void markPromptAsTheMainWindows();

    std::vector<sigslot::scoped_connection> connections;

    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};
