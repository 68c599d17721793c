#pragma once

#include <cstdint>

/** Wireless transmitters. */
bool isWirelessTxProductId (std::uint16_t productId);
/** Wireless receivers. */
bool isWirelessRxProductId (std::uint16_t productId);
/** Either kind of wireless kit member. */
bool isWirelessProductId (std::uint16_t productId);
