/*
 * Declares a window opened and closed through one property: the close button only sets shown to
 * false, and the connected slot hides it.
 */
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

    LocalProperty<bool> shown { false };
    LocalProperty<SessionEdit::Step> firstStep { SessionEdit::Step::none };
    LocalProperty<SessionEdit::Step> secondStep { SessionEdit::Step::none };
    LocalProperty<SessionEdit::Step> thirdStep { SessionEdit::Step::none };

private:
    juce::Component body;
    /* Declared last, so it disconnects before the other members are destroyed. */
    sigslot::scoped_connection shownConnection;
};
