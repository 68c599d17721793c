#pragma once

#include <cstdint>

/** The session's mass-storage switch of a directly connected transmitter. */
enum class MassStorageState : std::int32_t
{
    normal = 0,
    requested = 1,
    failed = 2
};
