#pragma once

#include "ReverbDelayLine.h"

#include <array>

/** A feedback delay network of sixteen lines over one shared memory. */
struct ReverbTank
{
    static constexpr int numLines = 16;
    static constexpr int memorySize = 65536;

    /** Lays the lines out for one column of the base lengths and one model row at rate fs. */
    void setUp (int column, int row, double fs) noexcept;
    /** Gives every line the gain that falls 40 dB over t samples. */
    void setDecaySamples (double t) noexcept;

    /** One send sample in; returns the tank output. */
    float process (float x) noexcept
    {
        float sum = 0.0f;
        for (const auto& line : lines)
            sum += memory[line.readIndex];

        const float in = x - feedbackScale * sum;
        for (auto& line : lines)
        {
            const float v = memory[line.readIndex++];
            const float u = v * line.gain + in;
            const float y = u * line.feed + line.damping * line.state;
            line.state = y;
            memory[line.writeIndex++] = y;
        }
        return sum;
    }

    std::array<ReverbDelayLine, numLines> lines;
    float feedbackScale = 0.0f;
    float* memory = nullptr;
};

/** One room model: feedback, line-length scale, decay scale (s) and the decay it starts with. */
struct ReverbModel
{
    float feedback, lengthScale, decayScale, defaultDecay;
};
