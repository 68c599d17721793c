#pragma once

#include "SessionEditStep.h"

#include <app/ScalableWindow.h>

/** The channel-assignment window. It is on screen while shown is true. */
class SessionEditWindow : public ScalableWindow
{
public:
    SessionEditWindow();
    ~SessionEditWindow() override;

    void closeButtonPressed() override { shown.set (false); }

    Property_Base<sigslot::detail::null_mutex, bool> shown { false };
    Property_Base<sigslot::detail::null_mutex, SessionEdit::Step> firstStep { SessionEdit::Step::none };
    Property_Base<sigslot::detail::null_mutex, SessionEdit::Step> secondStep { SessionEdit::Step::none };
    Property_Base<sigslot::detail::null_mutex, SessionEdit::Step> thirdStep { SessionEdit::Step::none };

private:
    juce::Component body;
    sigslot::scoped_connection shownConnection;
};
