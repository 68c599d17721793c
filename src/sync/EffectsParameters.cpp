/*
 * Binds the settings of a set of voice effects to one place in the sync tree, given by a path and
 * a child position. The parameter set passes both on to its effect groups, which build their
 * properties from them and also keep a copy.
 */
#include "EffectsParameters.h"

#include <sync/Identifiers.h>

#include <cmath>

namespace DeckSyncEffects
{
// The cut defaults are square roots of range shares: 20 + 480 * 0.44375 is 233, and 1000 + 19000 *
// 2111/19000 is 3111.
ReverbProperties::ReverbProperties (SyncTree* t, const std::vector<juce::Identifier>& p, int c)
    : on (t, c, p, IDs::reverbOn, false),
      mix (t, c, p, IDs::reverbMix, 0.5f, 0.0f, 1.0f),
      lowCut (t, c, p, IDs::reverbLowCut, std::sqrt (0.44375f), 20.0f, 500.0f),
      highCut (t, c, p, IDs::reverbHighCut, std::sqrt (2111.0f / 19000.0f), 1000.0f, 20000.0f),
      model (t, c, p, IDs::reverbModel, 0.6f, 0.0f, 1.0f),
      path (p),
      childPosition (c)
{
}

EchoProperties::EchoProperties (SyncTree* t, const std::vector<juce::Identifier>& p, int c)
    : on (t, c, p, IDs::echoOn, false),
      lowCut (t, c, p, IDs::echoLowCut, 0.5f, 20.0f, 500.0f),
      highCut (t, c, p, IDs::echoHighCut, 0.5f, 1000.0f, 20000.0f),
      delay (t, c, p, IDs::echoDelay, 0.165f, 0.0f, 1.0f),
      mix (t, c, p, IDs::echoMix, 0.5f, 0.0f, 1.0f),
      decay (t, c, p, IDs::echoDecay, 0.5f, 0.0f, 1.0f),
      path (p),
      childPosition (c)
{
}

// The default 7 is given on the -12 to 12 scale, unlike the 0..1 defaults of the other effects.
PitchShiftProperties::PitchShiftProperties (SyncTree* t, const std::vector<juce::Identifier>& p, int c)
    : on (t, c, p, IDs::pitchShiftOn, false),
      semitones (t, c, p, IDs::pitchShiftSemitones, 7.0f, -12.0f, 12.0f),
      path (p),
      childPosition (c)
{
}

DistortionProperties::DistortionProperties (SyncTree* t, const std::vector<juce::Identifier>& p, int c)
    : on (t, c, p, IDs::distortionOn, false),
      intensity (t, c, p, IDs::distortionIntensity, 0.7f, 0.0f, 1.0f),
      path (p),
      childPosition (c)
{
}

RobotProperties::RobotProperties (SyncTree* t, const std::vector<juce::Identifier>& p, int c)
    : on (t, c, p, IDs::robotOn, false),
      mix (t, c, p, IDs::robotMix, 0.0f, 0.0f, 1.0f, 1.0f / 3.0f),
      level (t, c, p, IDs::robotLevel, 0.0f, 0.0f, 1.0f),
      path (p),
      childPosition (c)
{
}

VoiceDisguiseProperties::VoiceDisguiseProperties (SyncTree* t, const std::vector<juce::Identifier>& p, int c)
    : on (t, c, p, IDs::voiceDisguiseOn, false),
      path (p),
      childPosition (c)
{
}

// Groups take the path before the position, properties the other way round. The index is only the
// default of effectsIdx; the position c selects the node.
template <int Variant>
EffectsParameters<Variant>::EffectsParameters (SyncTree* t, const std::vector<juce::Identifier>& p, int c, int index)
    : reverb (t, p, c),
      echo (t, p, c),
      pitchShift (t, p, c),
      distortion (t, p, c),
      robot (t, p, c),
      voiceDisguise (t, p, c),
      path (p),
      effectsIdx (t, c, p, IDs::effectsIdx, index)
{
}

// The constructor is defined in this file, so another Variant needs its own instantiation here or
// its users fail to link.
template class EffectsParameters<0>;
} // namespace DeckSyncEffects
