#pragma once

#include "FxBase.h"
#include "GateControls.h"
#include "GateParameters.h"
#include "GateSettings.h"

#include <vector>

/** The gate: a peak detector with threshold and hysteresis opens it, a hold keeps it open, an attack
    smooths the opening, a linear decay closes it, and a range sets how far a closed gate attenuates.
    The stereo gate and the ducker build on it; it is never used on its own.

    Settings come from a GateSettings record through relays, clamped to the ranges the parameters map
    (threshold -60..0 dB, attack 0.1..1000 ms, hold and decay 50..2000 ms, range 0..100, hysteresis
    0..1; NaN takes the low end), or as six normalised values through setParameters. */
class GateDspProcess : public FxBase
{
public:
    explicit GateDspProcess (GateSettings& settings);

    /** Sets parameters 1 to 6 to these normalised values in order. Message thread, before processing. */
    void setParameters (float threshold, float attack, float hold, float decay, float range, float hysteresis);

    void setBlockSize (int n) override;
    void applyPendingSettings() override;
    void updateBypass() override;
    /** The longest hold and decay (2 s each) and the slowest attack. */
    double getTailLengthSeconds() const override { return 5.0; }

    /** The detector's envelope: 0 closed, 1 open (audio thread). */
    float envelopeLevel() const noexcept { return envelope; }

    DecibelControl thresholdControl;
    AttackControl attackControl;
    TimeStepControl holdControl;
    TimeStepControl decayControl;
    RangeControl rangeControl;
    HysteresisControl hysteresisControl;

protected:
    /** One detector step with level d (shared by the gate and the ducker). */
    void gateStep (float d) noexcept
    {
        if (d > openLevel)
        {
            holdCounter = 1.0f;
            openLevel = hysteresisControl.ratio * thresholdControl.gain;
        }

        holdCounter -= holdControl.step;

        if (holdCounter > 0.0f)
        {
            envelope = (1.0f - attackControl.coefficient) * envelope + attackControl.coefficient;
            envelope = std::min (1.0f, envelope);
        }
        else
        {
            holdCounter = 0.0f;
            openLevel = thresholdControl.gain;
            envelope = std::max (0.0f, envelope - decayControl.step);
        }
    }

    std::vector<float> gainCurve;  // one gain per sample of the block; sized on the message thread

    ParameterRelay<bool> enabledRelay;
    ParameterRelay<float> thresholdRelay, attackRelay, holdRelay, decayRelay, rangeRelay, hysteresisRelay;

    float openLevel = 1.0f;
    float holdCounter = 0.0f;
    float envelope = 0.0f;
    FxDezipperControl rangeRamp { &fxSampleRate(), 0.0f };
};
