#pragma once

#include <juce_core/juce_core.h>

/** Raises an echo-guard flag for its scope and restores what it held before, so guarded sections nest.
    The flags it guards live on the message thread. */
class EchoGuard
{
public:
    explicit EchoGuard (bool& flag) : guarded (flag), saved (flag) { guarded = true; }
    ~EchoGuard() { guarded = saved; }

private:
    bool& guarded;
    const bool saved;

    JUCE_DECLARE_NON_COPYABLE (EchoGuard)
};
