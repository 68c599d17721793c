#pragma once

/** One second-order section's coefficients, already divided by a0, in this order. */
struct BiquadCoefficients
{
    float a2 = 0.0f, a1 = 0.0f, b2 = 0.0f, b1 = 0.0f, b0 = 1.0f;

    /** The record that passes its input unchanged. */
    static const BiquadCoefficients& identity() noexcept;
};

/** Cookbook low-pass at f0 Hz, in single precision (every caller passes Q = 0.7071f). */
void designLowPass (float rate, float f0, float q, BiquadCoefficients& out) noexcept;
/** Cookbook high-pass at f0 Hz, in single precision. */
void designHighPass (float rate, float f0, float q, BiquadCoefficients& out) noexcept;
