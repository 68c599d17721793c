#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** PCMs that need no sound card, for the life of this object, through ALSA_CONFIG_PATH:
    - "mixora_render" plays in real time into file ("out.raw"), which stops growing at renderFileLimit
      bytes, so a test that hangs cannot fill the disk;
    - "mixora_sink" plays in real time into nothing;
    - "mixora_source" records a counting pattern in real time: frame n holds n % 30000 + 1 steps of a
      16-bit sample on the first channel and its negation on the others;
    - "mixora_capture" records file ("in.raw") as fast as it is read, through ALSA's file plugin.
    The first three are a test card of our own that can be told to cause an xrun or to go away. The
    folder lies in the test session's private folder when there is one. */
class NullPcms
{
public:
    static constexpr long long renderFileLimit = 32ll << 20;

    /** What a test card can be told to do. */
    enum class Fault
    {
        xrun,             // one xrun at the next position update
        xrunWhileWaiting, // one xrun said at the next wake-up of a wait for the card
        gone              // the card is unplugged from now on
    };

    NullPcms();
    ~NullPcms();

    /** A file in this object's private folder. */
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    /** Tells every open instance of the test card pcm ("mixora_render", "mixora_sink" or "mixora_source")
        to fail in that way, once. */
    void inject (const char* pcm, Fault fault);

private:
    juce::File folder;
    int serial = 0;

    JUCE_DECLARE_NON_COPYABLE (NullPcms)
};
} // namespace testsupport
