/*
 * Checks the CRC-32 against its standard check value, then against zlib over random buffers.
 */
#include <firmware/Crc32.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <vector>

TEST (Crc32, MeetsTheStandardCheckValue)
{
    EXPECT_EQ (crc32 ("123456789", 9), 0xCBF43926u);
    EXPECT_EQ (crc32 ("", 0), 0u);
}

TEST (Crc32, AgreesWithZlib)
{
    // The fixed seed repeats the same buffers each run, so a failing index can be reproduced.
    std::mt19937 generator (7);
    for (int i = 0; i < 1000; ++i)
    {
        // Lengths run from 0 to 4096.
        std::vector<std::uint8_t> buffer (generator() % 4097);
        for (auto& byte : buffer)
            byte = static_cast<std::uint8_t> (generator());
        // The inner null call yields zlib's starting value.
        const auto expected = ::crc32 (::crc32 (0L, nullptr, 0), buffer.data(), static_cast<uInt> (buffer.size()));
        ASSERT_EQ (crc32 (buffer.data(), buffer.size()), static_cast<std::uint32_t> (expected)) << "buffer " << i;
    }
}
