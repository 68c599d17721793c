#pragma once

#include <cstdint>

/** The Kestal receiver. So far only its enumerations, which the device state records hold. */
class KestalRx
{
public:
    /** The receiver's routing, 0 to 10. */
    enum class RoutingType : std::int32_t {};

    /** The frame rate of the receiver's time code, 0 to 5. */
    enum class FrameRate : std::int32_t {};
};
