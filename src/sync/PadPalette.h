#pragma once

#include <array>
#include <cstdint>

/** The twelve colours of the pads and the channels, as ARGB, in the order the console numbers them
    (its "padColourIndex"). One table for every user: the pad model, the console link and the colour
    picker. */
inline constexpr std::array<std::uint32_t, 12> padPalette {
    0xFFFF0000, 0xFFFF7A00, 0xFFFFB800, 0xFFFAFF00,
    0xFF9EFF00, 0xFF00EF18, 0xFF00FFA3, 0xFF00D1FF,
    0xFF0066FF, 0xFF6100FF, 0xFFCC00FF, 0xFFFF00B8
};
