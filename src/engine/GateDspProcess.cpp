/*
 * Settings reach the gate in two steps. Draining a relay passes a pending setting to its handler,
 * which clamps it and maps it to 0..1; the parameter's setValue then converts it into the gain,
 * coefficient or step that gateStep reads. Handlers address parameters by index, so the order of
 * the add calls and the numbers 1 to 6 must change together.
 */
#include "GateDspProcess.h"

#include <cmath>

GateDspProcess::GateDspProcess (GateSettings& settings)
    : FxBase ("Noise gate"),
      enabledRelay (settings.on),
      thresholdRelay (settings.threshold),
      attackRelay (settings.attack),
      holdRelay (settings.hold),
      decayRelay (settings.release),
      rangeRelay (settings.range),
      hysteresisRelay (settings.hysteresis)
{
    auto add = [this] (EffectParameter* p) { addParameter (p); };
    add (new DecibelControlParameter ("Threshold", thresholdControl));
    add (new GateAttackParameter (attackControl));
    add (new ReleaseHoldParameter ("Hold", holdControl));
    add (new ReleaseHoldParameter ("Decay", decayControl));
    add (new GateRangeParameter (rangeControl));
    add (new GateHysteresisParameter (hysteresisControl));

    bypassed.set (false);

    followEnabled (enabledRelay);
    // Linear in decibels: -45 dB gives (-45 + 60) / 60 = 0.25.
    thresholdRelay.signal.connect ([this] (float t) { parameter (1).setValue ((clampSetting (t, -60.0f, 0.0f) + 60.0f) / 60.0f); });
    // Inverse of the attack parameter's exponential curve: 30 ms gives log10 (300) / 4, about
    // 0.62, which the parameter turns back into 0.03 s. The clamp keeps the logarithm's argument
    // at 1 or more.
    attackRelay.signal.connect ([this] (float a) { parameter (2).setValue (std::log10 (clampSetting (a, 0.1f, 1000.0f) / 0.1f) / std::log10 (10000.0f)); });
    holdRelay.signal.connect ([this] (float h) { parameter (3).setValue (std::log10 (clampSetting (h, 50.0f, 2000.0f) / 50.0f) / std::log10 (40.0f)); });
    decayRelay.signal.connect ([this] (float d) { parameter (4).setValue (std::log10 (clampSetting (d, 50.0f, 2000.0f) / 50.0f) / std::log10 (40.0f)); });
    rangeRelay.signal.connect ([this] (float r) { parameter (5).setValue (clampSetting (r, 0.0f, 100.0f) / 100.0f); });
    hysteresisRelay.signal.connect ([this] (float y) { parameter (6).setValue (clampSetting (y, 0.0f, 1.0f)); });
}

void GateDspProcess::setParameters (float threshold, float attack, float hold, float decay, float range, float hysteresis)
{
    // These values skip the relays and their clamps, so the caller keeps them in 0..1.
    const float values[] = { threshold, attack, hold, decay, range, hysteresis };
    for (int i = 0; i < 6; ++i)
        parameter (i + 1).setValue (values[i]);
}

void GateDspProcess::setBlockSize (int n)
{
    // Zero keeps the present curve.
    if (n != 0)
        gainCurve.assign ((size_t) n, 0.0f);
}

void GateDspProcess::applyPendingSettings()
{
    enabledRelay.drain();
    thresholdRelay.drain();
    attackRelay.drain();
    holdRelay.drain();
    decayRelay.drain();
    rangeRelay.drain();
    hysteresisRelay.drain();
}

void GateDspProcess::updateBypass()
{
    if (isSwitchedOff())
    {
        // Off means a floor of 0 dB: with gain 1 the envelope no longer matters. The override also
        // keeps a range change made meanwhile from lowering the gain, while dB still stores it for
        // switching on again.
        rangeControl.overridden = true;
        rangeControl.overrideDb = 0.0f;
        rangeControl.gain = 1.0f;
    }
    else
    {
        rangeControl.overridden = false;
        rangeControl.gain = std::pow (10.0f, rangeControl.dB / 20.0f);
    }

    FxBase::updateBypass();
}
