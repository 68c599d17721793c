/*
 * Builds the shared level scales and meter decay factors during static initialisation, so a static
 * object in another source file must not count on them being ready while it is itself being
 * constructed.
 */
#include "LevelScales.h"

#include <cmath>

namespace LevelScales
{
const PiecewiseLinearMap deesserGraphScale { { -12.0f, 0.0f }, { 12.0f, 1.0f } };

// Each pair is decibels, then position: 0 dB sits at 0.6, which leaves the top 0.4 of the travel
// for 6 dB of boost.
const PiecewiseLinearMap stripLevelScale { { -60.0f, 0.0f }, { -48.0f, 0.1f }, { -24.0f, 0.2f }, { -12.0f, 0.3f },
                                           { -6.0f, 0.4f },  { -3.0f, 0.5f },  { 0.0f, 0.6f },   { 1.5f, 0.7f },
                                           { 3.0f, 0.8f },   { 4.5f, 0.9f },   { 6.0f, 1.0f } };

const PiecewiseLinearMap sessionLevelScale { { -120.0f, -1.0f }, { -108.0f, -0.9f }, { -84.0f, -0.8f }, { -62.0f, -0.7f },
                                             { -66.0f, -0.6f },  { -63.0f, -0.5f },  { -60.0f, 0.0f },  { -48.0f, 0.1f },
                                             { -24.0f, 0.2f },   { -12.0f, 0.3f },   { -6.0f, 0.4f },   { -3.0f, 0.5f },
                                             { 0.0f, 0.6f },     { 1.5f, 0.7f },     { 3.0f, 0.8f },    { 4.5f, 0.9f },
                                             { 6.0f, 1.0f },     { 7.5f, 1.7f },     { 9.0f, 1.8f },    { 10.5f, 1.9f },
                                             { 12.0f, 2.0f } };

// From -40 dB up, each breakpoint adds 0.192 of travel, and 0 dB is the top.
const PiecewiseLinearMap playbackLevelScale { { -60.0f, 0.0f },  { -40.0f, 0.04f }, { -24.0f, 0.232f }, { -12.0f, 0.424f },
                                              { -6.0f, 0.616f }, { -3.0f, 0.808f }, { 0.0f, 1.0f } };

// Applied 48000 times, the factor multiplies a level by 10^-1.5, so 1.0 falls to about 0.0316,
// which is -30 dB.
const float meterDecayFast = std::pow (10.0f, -1.5f / 48000.0f);
const float meterDecaySlow = std::pow (10.0f, -1.0f / 48000.0f);
} // namespace LevelScales
