#pragma once

#include "SessionEditStep.h"

#include <app/shell/ScalableWindow.h>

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

    LocalProperty<bool> shown { false };
    LocalProperty<SessionEdit::Step> firstStep { SessionEdit::Step::none };
    LocalProperty<SessionEdit::Step> secondStep { SessionEdit::Step::none };
    LocalProperty<SessionEdit::Step> thirdStep { SessionEdit::Step::none };

private:
    juce::Component body;
    sigslot::scoped_connection shownConnection;
};
