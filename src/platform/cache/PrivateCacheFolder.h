#pragma once

#include <juce_core/juce_core.h>

namespace platform::cache
{
/** The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache. */
juce::File userCacheFolder();

/** A folder of this user's alone under the cache folder, for files that others must not plant or
    replace (downloaded firmware, installers): userCacheFolder() / parts[0] / parts[1] / ... Missing
    folders are made with mode 0700. Each of the parts must already be, or become, a real folder (no
    link) owned by this user that neither group nor others may write to; otherwise, or when a part is
    not a plain name, the result is a default juce::File (no folder), and nothing is made below the
    part that failed. Any thread; the file system is the only shared state. */
juce::File openPrivateCacheFolder (const juce::StringArray& parts);
} // namespace platform::cache
