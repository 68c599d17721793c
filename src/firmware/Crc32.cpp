/*
 * Computes a checksum byte by byte through a table built at compile time.
 */
#include "Crc32.h"

#include <array>

namespace
{
constexpr std::uint32_t polynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> makeTable() noexcept
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i)
    {
        auto value = i;
        // Entry 128: seven plain shifts reach 1, and the eighth gives 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) != 0 ? (value >> 1) ^ polynomial : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr auto table = makeTable();
} // namespace

std::uint32_t crc32 (const void* data, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    auto crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    // With size 0 the loop never runs: ~0xFFFFFFFF gives 0, and data is not read.
    return ~crc;
}
