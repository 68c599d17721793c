/*
 * Turns device readings that are not finite into usable numbers for knobs and graphs, and tells
 * whether a channel belongs to a console.
 */
#include "OnBoardProcessing.h"

#include <devices/session/DeviceKinds.h>

#include <cmath>

float onBoardKnobStart (float value, float minimum, float maximum) noexcept
{
    if (std::isfinite (value))
        return value;
    // NaN fails the comparison and takes the minimum; positive infinity takes the maximum.
    return value > 0.0f ? maximum : minimum;
}

float onBoardInputLevel (const MeterLevels& levels) noexcept
{
    if (levels.size() == 0)
        return 0.0f;
    const auto level = levels.get (0).level;
    return std::isfinite (level) ? level : 0.0f;
}

bool isConsoleChannel (const MixoraSession::AudioDeviceChannel& channel)
{
    return channel.uid.get().uid.kind == DeviceKind::console;
}
