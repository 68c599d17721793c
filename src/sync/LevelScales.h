#pragma once

#include "PiecewiseLinearMap.h"

/** The shared level scales (dB to control position) and meter decay factors. Read-only; holders copy a
    scale into their own map when they are built. */
namespace LevelScales
{
extern const PiecewiseLinearMap deesserGraphScale;
extern const PiecewiseLinearMap stripLevelScale;
/** Moves a channel's linked mix levels together; its x values are not monotonic. */
extern const PiecewiseLinearMap sessionLevelScale;
extern const PiecewiseLinearMap playbackLevelScale;

/** Per-sample multipliers at 48000 Hz: 30 dB and 20 dB of fall per second. */
extern const float meterDecayFast;
extern const float meterDecaySlow;
} // namespace LevelScales
