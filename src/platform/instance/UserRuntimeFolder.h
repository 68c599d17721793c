#pragma once

#include <juce_core/juce_core.h>

namespace platform::instance
{
/** The current user's own folder for run-time files (instance locks, the hand-over socket):
    $XDG_RUNTIME_DIR when it names a folder, else a folder under /tmp made for this user alone (0700).
    A non-existent file when the /tmp folder exists but is not this user's own. */
juce::File userRuntimeFolder();
} // namespace platform::instance
