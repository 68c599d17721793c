#pragma once

#include <app/settings/ApplicationSettings.h>

/** The preferences window. It emits restartRequest to restart the application in place. */
class SettingsWindow
{
public:
    using RestartSignal = sigslot::signal_base<sigslot::detail::null_mutex>;

    SettingsWindow (ApplicationSettings* s, RestartSignal* restart)
        : settings (s), restartRequest (restart) {}

    /** Asks for the application to restart in place. */
    void requestRestart() { (*restartRequest)(); }

private:
    [[maybe_unused]] ApplicationSettings* settings;   // what the settings pages will edit
    RestartSignal* restartRequest;

    JUCE_DECLARE_NON_COPYABLE (SettingsWindow)
};
