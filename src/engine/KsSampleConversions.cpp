#include "KsSampleConversions.h"

#include <algorithm>
#include <cstring>

namespace KsSampleConversions
{
namespace
{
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
        const double scaled = static_cast<double> (clamped (in[i])) * 2147483648.0;
        const double limited = std::clamp (scaled, -2147483648.0, 2147483647.0);
        const auto u = static_cast<std::uint32_t> (static_cast<std::int32_t> (limited));
        for (int b = 0; b < 4; ++b)
            out[4 * i + static_cast<std::size_t> (b)] = static_cast<std::uint8_t> ((u >> (8 * b)) & 0xFF);
    }
}

void int16ToFloat (const std::uint8_t* in, float* out, std::size_t samples) noexcept
{
    constexpr float scale = 1.0f / 32767.0f;
    for (std::size_t i = 0; i < samples; ++i)
    {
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
        if ((u & 0x800000u) != 0)
            u |= 0xFF000000u;
        out[i] = static_cast<float> (static_cast<std::int32_t> (u)) * scale;
    }
}

void int32ToFloat (const std::uint8_t* in, float* out, std::size_t samples) noexcept
{
    constexpr float scale = 1.0f / 2147483648.0f;
    for (std::size_t i = 0; i < samples; ++i)
    {
        std::uint32_t u = 0;
        for (int b = 0; b < 4; ++b)
            u |= static_cast<std::uint32_t> (in[4 * i + static_cast<std::size_t> (b)]) << (8 * b);
        out[i] = static_cast<float> (static_cast<std::int32_t> (u)) * scale;
    }
}
} // namespace KsSampleConversions
