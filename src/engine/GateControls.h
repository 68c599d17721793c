#pragma once

/** The records a gate's parameters drive (all written and read on the audio thread). */
struct DecibelControl
{
    float norm = 0.0f, minimumDb = -60.0f, spanDb = 60.0f, dB = -60.0f, gain = 0.001f;
};

struct AttackControl
{
    float sampleRate = 48000.0f, seconds = 0.0001f, coefficient = 0.0f, norm = 0.0f;
};

struct TimeStepControl
{
    float sampleRate = 48000.0f, seconds = 0.05f, step = 1.0f / 2400.0f, norm = 0.0f;
};

struct RangeControl
{
    bool overridden = false;
    float dB = -100.0f, gain = 0.00001f, norm = 0.0f, overrideDb = 0.0f;
};

struct HysteresisControl
{
    float ratio = 0.4f;
};
