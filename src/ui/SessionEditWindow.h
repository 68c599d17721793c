#pragma once

#include "SessionEditStep.h"

#include <app/ScalableWindow.h>

/** The channel-assignment window. It is on screen while shown is true, once its pages exist; for now
    the window has no pages and stays off screen, keeping the requested steps. */
class SessionEditWindow : public ScalableWindow
{
public:
    /** Whether the window has its assignment pages (none yet). */
    static constexpr bool hasAssignmentPages = false;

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
