#pragma once

#include <session/MixoraSession.h>
#include <ui/main/MeterLevels.h>

/** What the on-board processing pages share about the device and the values it sends. Message thread. */

/** A knob's first position for a value from the device: the value itself when finite, else the
    knob's nearest end (NaN: the minimum). */
float onBoardKnobStart (float value, float minimum, float maximum) noexcept;

/** The channel's present input level: the level of the readout's first pair, 0 without pairs. */
float onBoardInputLevel (const MeterLevels& levels) noexcept;

/** The channel's device is the console (device kind 1). */
bool isConsoleChannel (const MixoraSession::AudioDeviceChannel& channel);
