#pragma once

#include "MixoraApplication.h"
#include <app/shell/MixoraKeyListener.h>
#include <app/shell/ScalableWindow.h>

class MainComponent;
class MixoraEngine;
class QuitHandler;

/** The program's one main window: the scaled main component and the pad shortcut keys. Restores its
    size from "WindowState" and saves it when destroyed; its close button asks the quit handler what
    to do. Message thread only. */
class MixoraApplication::MainWindow : public ScalableWindow
{
public:
    using Signal = sigslot::signal_base<sigslot::detail::null_mutex>;

    static constexpr int minContentWidth = 990;
    static constexpr int maxContentWidth = 1400;
    static constexpr int contentHeight = 595;

    MainWindow (const juce::String& title, MixoraEngine* mixoraEngine, ApplicationSettings* settings, QuitHandler* quitHandler,
                Signal* restartRequest, MixoraKeyListener::KeyboardState keyboard = MixoraKeyListener::KeyboardState::real());
    ~MainWindow() override;

    void focusOfChildComponentChanged (FocusChangeType cause) override;
    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

    /** The rectangle of a "WindowState" text: four integers split by commas, semicolons or white space;
        what cannot be read counts 0. */
    static juce::Rectangle<int> parseWindowState (const juce::String& text);

    MainComponent* getMainComponent() const noexcept { return mainComponent.get(); }
    MixoraKeyListener* getKeyListener() const noexcept { return keyListener.get(); }

    LocalProperty<bool> isActive { false };   // whether this is the active top-level window

private:
    ApplicationSettings* settings;
    QuitHandler* quitHandler;
    std::unique_ptr<MixoraKeyListener> keyListener;
    std::unique_ptr<MainComponent> mainComponent;

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};
