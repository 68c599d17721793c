#pragma once

#include "FirmwareVersion.h"

#include <cstdint>
#include <optional>

/** One product of the device catalogue: its USB product id under the maker's vendor id, the newest
    firmware known for it, its display name and the oldest firmware the program supports. */
struct SupportedDevice
{
    std::uint16_t productId = 0;
    FirmwareVersion latest;
    juce::String name;                         // empty where the entry has none
    std::optional<FirmwareVersion> minimum;    // set only where a minimum applies
};
