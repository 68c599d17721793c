#include "RecordingMixer.h"

#include <algorithm>

namespace testsupport
{
void RecordingMixer::render (float* const* inputs, float* const* outputs, int numFrames)
{
    std::copy (inputs, inputs + 30, lastInputs.begin());
    std::copy (outputs, outputs + 30, lastOutputs.begin());
    lastFrames = numFrames;
    if (hook)
        hook (inputs, outputs, numFrames);
    renders.fetch_add (1);
}

void RecordingMixer::setExcludedInputs (const ExcludedInputs& inputs)
{
    excluded = inputs;
    std::string text = "excluded";
    for (auto t : inputs)
        text += " " + std::to_string (toIndex (t));
    calls.push_back (text);
}

void RecordingMixer::refreshMixMinusLists() { calls.push_back ("duplicates"); }

void RecordingMixer::setDuckingSource (int channelType) { calls.push_back ("ducking " + std::to_string (channelType)); }

void RecordingMixer::setInputStereo (MixerChannelTypeMixora input, bool stereo)
{
    calls.push_back ("stereo " + std::to_string (toIndex (input)) + (stereo ? " 1" : " 0"));
}

void RecordingMixer::setCensorExemptOutput (int headphoneIndex) { calls.push_back ("exempt " + std::to_string (headphoneIndex)); }

void RecordingMixer::setInputEnabled (MixerChannelTypeMixora input, bool enabled)
{
    calls.push_back ("enabled " + std::to_string (toIndex (input)) + (enabled ? " 1" : " 0"));
}
} // namespace testsupport
