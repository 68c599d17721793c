#pragma once

#include <cstdint>

/** One delay line of a reverb tank. All lines of a tank share its 65536-sample memory; the 16-bit
    indices wrap with it. */
struct ReverbDelayLine
{
    std::uint16_t length = 441;
    float gain = 0.0f;       // per-pass attenuation
    float state = 0.0f;      // last output of the damping filter
    float damping = 0.05f;   // weight of the previous state
    float feed = 0.95f;      // weight of the new input, 1 - damping
    float* memory = nullptr;
    std::uint16_t writeIndex = 0;
    std::uint16_t readIndex = 0;

    /** Sets the gain and derives the damping from it: damping = g * g * 0.05, afresh each time, so a
        line's sound never depends on the updates that came before. */
    void setGain (float g) noexcept
    {
        gain = g;
        damping = g * g * 0.05f;
        feed = 1.0f - damping;
    }
};
