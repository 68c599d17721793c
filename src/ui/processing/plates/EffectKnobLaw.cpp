/*
 * Pairs of inverse functions, bundled into the constant laws that the knob links use.
 */
#include "EffectKnobLaw.h"

#include <cmath>

namespace
{
float same (float v) { return v; }

// Knob 0.5 gives 0.25 * 480 + 20 = 140 Hz, and the inverse returns sqrt (120 / 480) = 0.5.
float lowCutFromKnob (float k) { return k * k * 480.0f + 20.0f; }
float knobFromLowCut (float hz) { return std::sqrt ((hz - 20.0f) / 480.0f); }

float highCutFromKnob (float k) { return k * k * 19000.0f + 1000.0f; }
float knobFromHighCut (float hz) { return std::sqrt ((hz - 1000.0f) / 19000.0f); }

// Step 3 gives 0.6.
float modelFromKnob (float k) { return k / 5.0f; }
float knobFromModel (float model) { return model * 5.0f; }
} // namespace

const EffectKnobLaw EffectKnobLaw::linear { same, same };
const EffectKnobLaw EffectKnobLaw::lowCut { lowCutFromKnob, knobFromLowCut };
const EffectKnobLaw EffectKnobLaw::highCut { highCutFromKnob, knobFromHighCut };
const EffectKnobLaw EffectKnobLaw::reverbModel { modelFromKnob, knobFromModel };
