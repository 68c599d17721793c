#pragma once

#include <cstdint>

/** True for the products the console takes on its second USB port, whose channel strip and details
    page then work: 21, 26, 28, 42, 51, 53, 62, 70, 74, 84, 88, 97, 106, 112, 125, 129. */
bool isStripChannelProductId (std::uint16_t productId) noexcept;
