#pragma once

#include <devices/BaseSessionInfo.h>
#include <devices/session/Session.h>
#include <sync/Property_Base.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The presentation control below a console's pads: for now an empty panel that only remembers the
    console it is shown for. Message thread. */
class PresentationModePanel : public juce::Component
{
public:
    /** deviceSession must outlive the panel. */
    explicit PresentationModePanel (Session& deviceSession);

    /** The console whose settings the panel shows; the invalid uid while none. Set by the pad bank. */
    LocalProperty<BaseSessionInfo::UID> deviceUID { BaseSessionInfo::UID::invalid() };

private:
    Session& session;

    JUCE_DECLARE_NON_COPYABLE (PresentationModePanel)
};
