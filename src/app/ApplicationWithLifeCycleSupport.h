#pragma once

#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** A JUCE application that publishes the operating system's suspend state and can restart itself in
    place. */
class ApplicationWithLifeCycleSupport : public juce::JUCEApplication
{
public:
    ApplicationWithLifeCycleSupport();

    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void suspended() override;
    void resumed() override;

    /** Tears everything down and builds it again, with the instance lock taken again. */
    virtual void restart() = 0;

    LocalProperty<bool> isSuspended { false };   // true while the system sleeps
    sigslot::signal_base<sigslot::detail::null_mutex> restartRequested;       // emit to restart in place
};
