/*
 * Computes one reverb tank: sixteen damped delay lines share one circular memory, and their sum is
 * fed back into every line. setUp comes first, as it places the lines and derives their gains;
 * setDecaySamples then changes only the decay. All indices advance by one per sample, so the
 * spacing setUp creates holds while the lines move round the memory.
 */
#include "ReverbTank.h"

#include "CReverb.h"

#include <cmath>

namespace
{
// Base line lengths (left tank, right tank) in samples.
constexpr int baseLengths[ReverbTank::numLines][2] = {
    { 443, 447 }, { 529, 519 }, { 617, 623 }, { 709, 701 }, { 793, 801 }, { 841, 820 }, { 901, 911 }, { 1013, 1001 },
    { 1231, 1240 }, { 1373, 1369 }, { 1501, 1511 }, { 1771, 1773 }, { 2003, 1999 }, { 2567, 2577 }, { 2753, 2741 }, { 3023, 3001 }
};

constexpr ReverbModel models[5] = {
    { 1.12f, 0.55f, 0.3f, 0.1f },
    { 1.25f, 0.61f, 0.7f, 0.3f },
    { 1.35f, 0.75f, 1.0f, 0.5f },
    { 1.4f, 1.17f, 2.0f, 0.6f },
    { 1.47f, 1.26f, 5.0f, 0.7f },
};

float lineGain (int length, double t) noexcept
{
    // In t samples a signal makes t / length passes, so these gains alone bring it to 0.01
    // whatever the length: 441 samples at t = 44100 give 10^-0.02, about 0.955.
    return (float) std::pow (10.0, -2.0 * (double) length / t);
}
} // namespace

const ReverbModel& reverbModel (int row) noexcept
{
    return models[row < 0 ? 0 : (row > 4 ? 4 : row)];
}

void ReverbTank::setUp (int column, int row, double fs) noexcept
{
    const auto& model = reverbModel (row);
    // 0.0625 is 1/16, which turns the sum of the lines into their mean before the feedback factor.
    feedbackScale = model.feedback * 0.0625f;
    const double t0 = fs * (double) model.decayScale;

    std::uint16_t s = 0;
    for (int k = 0; k < numLines; ++k)
    {
        auto& line = lines[(size_t) k];
        const auto d = (std::uint16_t) std::trunc ((float) baseLengths[k][column] * model.lengthScale);
        // Rounds up to 64: in row 0, 443 * 1.12 gives d = 496 and a step of 512, so that line
        // writes at 512 and reads at 16.
        s = (std::uint16_t) (s + ((d + 63) / 64) * 64);
        line.memory = memory;
        line.writeIndex = s;
        line.length = d;
        line.readIndex = (std::uint16_t) (s - d);
        line.setGain (lineGain (d, t0));
    }
}

void ReverbTank::setDecaySamples (double t) noexcept
{
    for (auto& line : lines)
        line.setGain (lineGain (line.length, t));
}

void ReverbTank::processBlock (const float* x, float* out, int n) noexcept
{
    float gain[numLines], feed[numLines], damping[numLines], state[numLines];
    std::uint16_t readAt[numLines], writeAt[numLines];
    for (int k = 0; k < numLines; ++k)
    {
        const auto& line = lines[(std::size_t) k];
        gain[k] = line.gain;
        feed[k] = line.feed;
        damping[k] = line.damping;
        state[k] = line.state;
        readAt[k] = line.readIndex;
        writeAt[k] = line.writeIndex;
    }

    float* const mem = memory;
    for (int i = 0; i < n; ++i)
    {
        // All lines are read before any is written: where a length is a multiple of 64, the line's
        // read index equals the previous line's write index.
        float v[numLines];
        for (int k = 0; k < numLines; ++k)
            v[k] = mem[readAt[k]];

        float partial[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        for (int k = 0; k < numLines; ++k)
            partial[k & 3] += v[k];
        const float sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);

        const float in = x[i] - feedbackScale * sum;
        for (int k = 0; k < numLines; ++k)
            state[k] = (v[k] * gain[k] + in) * feed[k] + damping[k] * state[k];
        for (int k = 0; k < numLines; ++k)
        {
            mem[writeAt[k]] = state[k];
            ++readAt[k];
            ++writeAt[k];
        }
        out[i] = sum;
    }

    for (int k = 0; k < numLines; ++k)
    {
        // Without this the next block would start again at the old positions.
        auto& line = lines[(std::size_t) k];
        line.state = state[k];
        line.readIndex = readAt[k];
        line.writeIndex = writeAt[k];
    }
}
