#pragma once

/** The value law of an effect plate's knob: the parameter for a knob value and the knob value for a
    parameter, both in single precision. `toKnob` may give NaN or values beyond the knob's range for
    parameters no knob position gives (EffectKnobLink limits them). */
struct EffectKnobLaw
{
    float (*fromKnob) (float knobValue);
    float (*toKnob) (float parameter);

    /** The parameter equals the knob value (level, delay, decay, mix). */
    static const EffectKnobLaw linear;
    /** Low cut on a 0..1 knob, square law: 20 Hz at the start, 500 Hz at the end. */
    static const EffectKnobLaw lowCut;
    /** High cut on a 0..1 knob, square law: 1000 Hz at the start, 20000 Hz at the end. */
    static const EffectKnobLaw highCut;
    /** The reverb's room model on a 0..4 knob of whole steps: model = step / 5. */
    static const EffectKnobLaw reverbModel;
};
