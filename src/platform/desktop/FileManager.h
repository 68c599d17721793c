#pragma once

#include <juce_core/juce_core.h>

namespace platform::desktop
{
/** The user's desktop folder: the XDG user folder for the desktop, ~/Desktop when none is named (or
    the named one is missing). It may not exist yet. */
juce::File getUserDesktopFolder();

/** Makes the desktop folder when it is missing; true when it is a folder afterwards. */
bool makeUserDesktopFolder();

/** Asks the desktop's file manager to show a folder: `xdg-open <folder>`, found on PATH, started with
    an argument list (never through a shell), waiting up to waitMs for it to return. Only folders are
    handed over, so no file is ever opened or run this way. True when xdg-open ran and reported
    success; false for anything else (no folder, no xdg-open, an error, no answer in time). Any
    thread. */
bool showFolderInFileManager (const juce::File& folder, int waitMs = 10000);
} // namespace platform::desktop
