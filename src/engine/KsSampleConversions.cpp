/*
 * Converts sample blocks between floats and packed little-endian integers of 2, 3 or 4 bytes.
 * Outgoing values pass through clamped before scaling, because casting a NaN or an out-of-range
 * float to an integer is undefined. Bytes are put together by shifts or, for 32 bits on a
 * little-endian host, by a plain copy, so the result does not depend on the host's byte order.
 * Incoming values are not clamped.
 */
#include "KsSampleConversions.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace KsSampleConversions
{
namespace
{
void storeLittleEndian (std::int32_t v, std::uint8_t* out) noexcept
{
    if constexpr (std::endian::native == std::endian::little)
    {
        // memcpy, because a byte pointer promises no alignment for a 32-bit store.
        std::memcpy (out, &v, 4);
    }
    else
    {
        const auto u = static_cast<std::uint32_t> (v);
        for (int b = 0; b < 4; ++b)
            out[b] = static_cast<std::uint8_t> ((u >> (8 * b)) & 0xFF);
    }
}

std::int32_t loadLittleEndian (const std::uint8_t* in) noexcept
{
    std::uint32_t u = 0;
    if constexpr (std::endian::native == std::endian::little)
    {
        std::memcpy (&u, in, 4);
    }
    else
    {
        for (int b = 0; b < 4; ++b)
            u |= static_cast<std::uint32_t> (in[b]) << (8 * b);
    }
    return static_cast<std::int32_t> (u);
}

// A NaN from a broken effect goes out as silence: it has no integer value.
float clamped (float v) noexcept
{
    return v == v ? std::clamp (v, -1.0f, 1.0f) : 0.0f;
}
} // namespace

void floatToInt16 (const float* in, std::uint8_t* out, std::size_t samples) noexcept
{
    for (std::size_t i = 0; i < samples; ++i)
    {
        // 0.5 becomes 16383.75, truncated to 16383 (0x3FFF) and stored as FF 3F.
        const auto v = static_cast<std::int16_t> (static_cast<double> (clamped (in[i])) * 32767.5);
        const auto u = static_cast<std::uint16_t> (v);
        out[2 * i] = static_cast<std::uint8_t> (u & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t> (u >> 8);
    }
}

void floatToInt24 (const float* in, std::uint8_t* out, std::size_t samples) noexcept
{
    for (std::size_t i = 0; i < samples; ++i)
    {
        // A float times this constant fits a double exactly, so truncation acts on the true
        // product; in float it could first round up to the next integer.
        const auto v = static_cast<std::int32_t> (static_cast<double> (clamped (in[i])) * 8388607.5);
        const auto u = static_cast<std::uint32_t> (v);
        out[3 * i] = static_cast<std::uint8_t> (u & 0xFF);
        out[3 * i + 1] = static_cast<std::uint8_t> ((u >> 8) & 0xFF);
        out[3 * i + 2] = static_cast<std::uint8_t> ((u >> 16) & 0xFF);
    }
}

void floatToInt32 (const float* in, std::uint8_t* out, std::size_t samples) noexcept
{
    for (std::size_t i = 0; i < samples; ++i)
    {
        // Scaling by a power of two is exact in float; only +1.0 lands outside the 32-bit range.
        const float scaled = clamped (in[i]) * 2147483648.0f;
        const auto v = scaled >= 2147483648.0f ? std::int32_t { 2147483647 } : static_cast<std::int32_t> (scaled);
        storeLittleEndian (v, out + 4 * i);
    }
}

void int16ToFloat (const std::uint8_t* in, float* out, std::size_t samples) noexcept
{
    constexpr float scale = 1.0f / 32767.0f;
    for (std::size_t i = 0; i < samples; ++i)
    {
        // The cast to int16_t brings the sign back: bytes 00 80 give 0x8000, which is -32768 and
        // comes out slightly below -1.0.
        const auto v = static_cast<std::int16_t> (static_cast<std::uint16_t> (in[2 * i] | (in[2 * i + 1] << 8)));
        out[i] = static_cast<float> (v) * scale;
    }
}

void int24ToFloat (const std::uint8_t* in, float* out, std::size_t samples) noexcept
{
    constexpr float scale = 1.0f / 8388607.0f;
    for (std::size_t i = 0; i < samples; ++i)
    {
        auto u = static_cast<std::uint32_t> (in[3 * i]) | (static_cast<std::uint32_t> (in[3 * i + 1]) << 8)
               | (static_cast<std::uint32_t> (in[3 * i + 2]) << 16);
        // Bit 23 is the sign of the 24-bit value: bytes FF FF FF give 0xFFFFFF, extended to
        // 0xFFFFFFFF, which is -1.
        if ((u & 0x800000u) != 0)
            u |= 0xFF000000u;
        out[i] = static_cast<float> (static_cast<std::int32_t> (u)) * scale;
    }
}

void int32ToFloat (const std::uint8_t* in, float* out, std::size_t samples) noexcept
{
    // Float keeps 24 significant bits, so 2147483647 rounds up to 2^31 and comes out as exactly
    // 1.0.
    constexpr float scale = 1.0f / 2147483648.0f;
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<float> (loadLittleEndian (in + 4 * i)) * scale;
}
} // namespace KsSampleConversions
