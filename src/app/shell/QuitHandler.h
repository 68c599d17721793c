#pragma once

#include <app/settings/ApplicationSettings.h>

#include <sigslot/signal.hpp>

/** Decides what closing the main window means. The main window's close button, the tray menu, the quit
    prompt and a second launch emit into it; the application and the main component connect its
    requests to the window, to quitting and to the quit prompt. It acts on nothing itself. Message
    thread only. */
class QuitHandler
{
public:
    using Signal = sigslot::signal_base<sigslot::detail::null_mutex>;
    using CloseActionProperty = LocalProperty<ApplicationSettings::CloseActionType>;

    /** closeAction is read on every close, so a changed setting applies at the next one. */
    explicit QuitHandler (CloseActionProperty* closeAction);
    ~QuitHandler() = default;

    Signal closeRequested;        // the user closed the main window
    Signal quitPromptRequested;   // ask the user what to do
    Signal quitRequested;
    Signal hideToTrayRequested;   // keep running: minimise and take the window off the desktop
    Signal showWindowRequested;   // put the window back on the desktop and restore it

    /** The close-action dispatch: 0 shows the window then asks, 1 quits, 2 hides to the tray, anything
        else does nothing. */
    void onCloseRequested();

private:
    CloseActionProperty* closeAction;

    JUCE_DECLARE_NON_COPYABLE (QuitHandler)
};
