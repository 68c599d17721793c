/*
 * Converts each normalised value into the units the detector works in, so the power and cosine
 * calls run once per change and not once per sample.
 */
#include "GateParameters.h"

#include <cmath>

void DecibelControlParameter::apply (float x)
{
    record.norm = x;
    record.dB = x * record.spanDb + record.minimumDb;
    record.gain = std::pow (10.0f, record.dB / 20.0f);
}

void GateAttackParameter::apply (float x)
{
    record.norm = x;
    record.seconds = 0.0001f * std::pow (10000.0f, x);
    // Double precision matters here: at 1 s and 48 kHz, 1 - cos (w) is about 5e-9, which float
    // would round to 0, and the envelope would never rise.
    const double w = 5.0 / ((double) record.seconds * (double) record.sampleRate);
    const double c = std::cos (w);
    record.coefficient = (float) (c - 1.0 + std::sqrt (c * c - 4.0 * c + 3.0));
}

void ReleaseHoldParameter::apply (float x)
{
    record.norm = x;
    record.seconds = 0.05f * std::pow (40.0f, x);
    record.step = 1.0f / (record.seconds * record.sampleRate);
}

void GateRangeParameter::apply (float x)
{
    record.norm = x;
    record.dB = (1.0f - x) * -100.0f;
    record.gain = std::pow (10.0f, (record.overridden ? record.overrideDb : record.dB) / 20.0f);
}

void GateHysteresisParameter::apply (float x)
{
    record.ratio = std::pow (10.0f, (-1.0f - 7.0f * x) / 20.0f);
}
