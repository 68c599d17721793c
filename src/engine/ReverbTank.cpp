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
    feedbackScale = model.feedback * 0.0625f;
    const double t0 = fs * (double) model.decayScale;

    std::uint16_t s = 0;
    for (int k = 0; k < numLines; ++k)
    {
        auto& line = lines[(size_t) k];
        const auto d = (std::uint16_t) std::trunc ((float) baseLengths[k][column] * model.lengthScale);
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
