#pragma once

#include <cstdint>

/** The Kestal kit's receiver; for now only the routing and frame-rate types that the Nolvar receiver
    and the device records share with it. */
class KestalRx
{
public:
    /** 0 to 10: 2 turns the safety channel on; 3 to 10 also set bit (value - 3) of the command-39 byte. */
    enum class RoutingType : std::int32_t {};
    /** 0 to 5, sent as the device's frame codes 8, 0, 2, 12, 14, 6. */
    enum class FrameRate : std::int32_t {};
};
