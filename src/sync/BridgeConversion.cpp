#include "BridgeConversion.h"

#include <cmath>

unsigned char BridgeConversion<unsigned char, float>::fromSync (float value) noexcept
{
    // A float outside the int range has no int to convert to (undefined behaviour), so the wrap is
    // taken on the truncated value itself: every float from 2^24 on is a whole number, and the
    // remainder of a whole number by 256 is exact.
    if (! std::isfinite (value))
        return 0;

    const double remainder = std::fmod (std::trunc ((double) value), 256.0);   // -255 .. 255
    return (unsigned char) ((int) remainder & 0xFF);
}
