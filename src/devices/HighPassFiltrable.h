#pragma once

#include <cstdint>

/** The high-pass choice shared by the microphones and the wireless transmitters; 0 is off. Values are
    the devices' own; commands carry the low byte. */
enum class HighPassFiltrable : std::int32_t {};
