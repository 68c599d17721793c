#pragma once

#include <sigslot/signal.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

/** The application-update prompt; emitting show with true puts it on screen, false hides it. */
class CoheraUpdatePromptWindow : public juce::DocumentWindow
{
public:
    CoheraUpdatePromptWindow();

    sigslot::signal_base<sigslot::detail::null_mutex, bool> show;

    void closeButtonPressed() override { setVisible (false); }

private:
    sigslot::scoped_connection showConnection;
};
