/*
 * Stands in for a mixer and writes down how it is driven. Reconfiguration calls become lines of
 * text in one list, in call order, so a test can compare whole sequences; render stores its
 * arguments, runs the hook and answers with a result the test sets.
 */
#include "RecordingMixer.h"

#include <algorithm>

namespace
{
// Built by appending: GCC 12 warns falsely about a literal + std::to_string in optimised builds.
std::string call (const char* name, int a)
{
    std::string text (name);
    text += ' ';
    text += std::to_string (a);
    return text;
}

std::string call (const char* name, int a, bool b)
{
    auto text = call (name, a);
    text += b ? " 1" : " 0";
    return text;
}
} // namespace

namespace testsupport
{
bool RecordingMixer::render (float* const* inputs, float* const* outputs, int numFrames)
{
    // Copies 30 pointers, not samples: both tables must have 30 entries, and the buffers remain
    // the caller's.
    std::copy (inputs, inputs + 30, lastInputs.begin());
    std::copy (outputs, outputs + 30, lastOutputs.begin());
    lastFrames = numFrames;
    if (hook)
        hook (inputs, outputs, numFrames);
    // Raised after the stores and the hook, so a thread that sees the new count also sees what
    // this render left behind.
    renders.fetch_add (1);
    return renderResult.load();
}

void RecordingMixer::setExcludedInputs (const ExcludedInputs& inputs)
{
    excluded = inputs;
    std::string text = "excluded";
    for (auto t : inputs)
    {
        text += ' ';
        text += std::to_string (toIndex (t));
    }
    calls.push_back (text);
}

void RecordingMixer::refreshMixMinusLists() { calls.push_back ("duplicates"); }

void RecordingMixer::setDuckingSource (int channelType) { calls.push_back (call ("ducking", channelType)); }

void RecordingMixer::setInputStereo (MixerChannelTypeMixora input, bool stereo)
{
    calls.push_back (call ("stereo", toIndex (input), stereo));
}

void RecordingMixer::setCensorExemptOutput (int headphoneIndex) { calls.push_back (call ("exempt", headphoneIndex)); }

void RecordingMixer::setInputEnabled (MixerChannelTypeMixora input, bool enabled)
{
    calls.push_back (call ("enabled", toIndex (input), enabled));
}
} // namespace testsupport
