#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** ALSA's file plugin over its null plugin, for the life of this object: PCMs that need no sound card,
    through ALSA_CONFIG_PATH. "mixora_render" writes what it plays to file ("out.raw"),
    "mixora_capture" records file ("in.raw"), "mixora_sink" plays into nothing. */
class NullPcms
{
public:
    NullPcms();
    ~NullPcms();

    /** A file in this object's private folder. */
    juce::File file (const char* name) const { return folder.getChildFile (name); }

private:
    juce::File folder = juce::File::createTempFile ("pcms");
};
} // namespace testsupport
