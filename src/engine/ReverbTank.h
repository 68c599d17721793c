#pragma once

#include "ReverbDelayLine.h"

#include <array>
#include <cstddef>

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
        float* const mem = memory;
        float v[numLines];
        for (int k = 0; k < numLines; ++k)
            v[k] = mem[lines[(std::size_t) k].readIndex];

        // four partial sums keep the additions from forming one long chain
        float partial[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        for (int k = 0; k < numLines; ++k)
            partial[k & 3] += v[k];
        const float sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);

        const float in = x - feedbackScale * sum;
        float y[numLines];
        for (int k = 0; k < numLines; ++k)
        {
            auto& line = lines[(std::size_t) k];
            const float u = v[k] * line.gain + in;
            y[k] = u * line.feed + line.damping * line.state;
            line.state = y[k];
        }
        for (int k = 0; k < numLines; ++k)
        {
            auto& line = lines[(std::size_t) k];
            mem[line.writeIndex] = y[k];
            ++line.readIndex;
            ++line.writeIndex;
        }
        return sum;
    }

    /** process() for each of n send samples, the outputs into out: the same arithmetic in the same
        order, with the lines' working values held side by side for the block so the per-line steps
        run as vector operations. */
    void processBlock (const float* x, float* out, int n) noexcept;

    std::array<ReverbDelayLine, numLines> lines;
    float feedbackScale = 0.0f;
    float* memory = nullptr;
};

/** One room model: feedback, line-length scale, decay scale (s) and the decay it starts with. */
struct ReverbModel
{
    float feedback, lengthScale, decayScale, defaultDecay;
};
