#pragma once

#include <sync/ParameterProperty.h>

namespace DeckSyncEffects
{
using LinearProperty = ParameterProperty<SyncProperty<float>>;

/** The voice-effect blocks of one pad's effect set, each a flag and its parameters (stored 0..1,
    except the semitones). Each block remembers the node path and child position it was made with. */
struct ReverbProperties
{
    ReverbProperties (SyncTree* tree, const std::vector<juce::Identifier>& path, int childPosition);

    SyncProperty<bool> on;
    LinearProperty mix;
    FrequencyProperty lowCut;
    FrequencyProperty highCut;
    LinearProperty model;
    std::vector<juce::Identifier> path;
    int childPosition;
};

struct EchoProperties
{
    EchoProperties (SyncTree* tree, const std::vector<juce::Identifier>& path, int childPosition);

    SyncProperty<bool> on;
    FrequencyProperty lowCut;
    FrequencyProperty highCut;
    LinearProperty delay;
    LinearProperty mix;
    LinearProperty decay;
    std::vector<juce::Identifier> path;
    int childPosition;
};

struct PitchShiftProperties
{
    PitchShiftProperties (SyncTree* tree, const std::vector<juce::Identifier>& path, int childPosition);

    SyncProperty<bool> on;
    /** Holds the semitone count itself (-12..12, 7 by default), not 0..1: read it with `get` and
        write it with `setAsync`; its curve would clamp it. */
    LinearProperty semitones;
    std::vector<juce::Identifier> path;
    int childPosition;
};

struct DistortionProperties
{
    DistortionProperties (SyncTree* tree, const std::vector<juce::Identifier>& path, int childPosition);

    SyncProperty<bool> on;
    LinearProperty intensity;
    std::vector<juce::Identifier> path;
    int childPosition;
};

struct RobotProperties
{
    RobotProperties (SyncTree* tree, const std::vector<juce::Identifier>& path, int childPosition);

    SyncProperty<bool> on;
    LinearProperty mix;   // in thirds
    LinearProperty level;
    std::vector<juce::Identifier> path;
    int childPosition;
};

struct VoiceDisguiseProperties
{
    VoiceDisguiseProperties (SyncTree* tree, const std::vector<juce::Identifier>& path, int childPosition);

    SyncProperty<bool> on;
    std::vector<juce::Identifier> path;
    int childPosition;
};

/** The typed view of one pad's effect-set node ("EFFECTS_PARAMETERS" under "PADEFFECTS"), keyed by
    "effectsIdx", the index of the pad it belongs to. A plain record made and shared by the
    effect-set array; a fresh node receives every default. Message thread, like its properties. */
template <int Variant>
class EffectsParameters
{
public:
    EffectsParameters (SyncTree* tree, const std::vector<juce::Identifier>& path, int childPosition, int index);

    EffectsParameters (const EffectsParameters&) = delete;
    EffectsParameters& operator= (const EffectsParameters&) = delete;

    /** The index the effect-set array keys this record by. */
    int getIndex() const { return effectsIdx.get(); }

    ReverbProperties reverb;
    EchoProperties echo;
    PitchShiftProperties pitchShift;
    DistortionProperties distortion;
    RobotProperties robot;
    VoiceDisguiseProperties voiceDisguise;
    std::vector<juce::Identifier> path;
    SyncProperty<int> effectsIdx;
};

extern template class EffectsParameters<0>;
} // namespace DeckSyncEffects
