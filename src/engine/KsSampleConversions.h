#pragma once

#include <cstddef>
#include <cstdint>

/** The sample conversions between the mixer's floats and a sound card's little-endian integers. Floats
    going out are clamped to [-1, 1] first (a NaN goes out as 0). Source and destination never overlap: a device stages its
    samples in a float block of its own. */
namespace KsSampleConversions
{
/** x 32767.5, truncated toward zero: +1.0 gives 32767, -1.0 gives -32767. */
void floatToInt16 (const float* in, std::uint8_t* out, std::size_t samples) noexcept;
/** Packed three bytes, x 8388607.5 truncated: +1.0 gives 8388607, -1.0 gives -8388607. */
void floatToInt24 (const float* in, std::uint8_t* out, std::size_t samples) noexcept;
/** x 2147483648.0, truncated and saturated: +1.0 gives 2147483647, -1.0 gives -2147483648. */
void floatToInt32 (const float* in, std::uint8_t* out, std::size_t samples) noexcept;

/** x 1/32767 (as a float). */
void int16ToFloat (const std::uint8_t* in, float* out, std::size_t samples) noexcept;
/** Sign-extended, x 1/8388607 (as a float). */
void int24ToFloat (const std::uint8_t* in, float* out, std::size_t samples) noexcept;
/** x 2^-31. */
void int32ToFloat (const std::uint8_t* in, float* out, std::size_t samples) noexcept;
} // namespace KsSampleConversions
