#pragma once

#include <cstdint>

/** One channel of the block's capture-channel array (channel k is the value k); none = no channel. */
enum InputSourceSlotMixora : std::int32_t
{
    inputSourceNone = -1
};
