#pragma once

#include <sync/Property_Base.h>

#include <cstdint>

/** The level control of a USB microphone input: a switch and its level byte. Every USB microphone and
    the device record carry it. */
struct LevelSetting
{
    LocalProperty<bool> enabled { false };
    LocalProperty<std::uint8_t> level { 0 };
};
