#pragma once

#include <cstddef>
#include <cstdint>

/** The standard reflected CRC-32 (polynomial 0xEDB88320, initial value 0xFFFFFFFF, result
    complemented), table driven: the checksum that the wireless units' loaders report for a flash
    region, compared with the image's bytes before and after each write. crc32 ("123456789") is
    0xCBF43926. Pure; any thread. */
std::uint32_t crc32 (const void* data, std::size_t size) noexcept;
