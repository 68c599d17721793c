/*
 * Classifies a product id by searching two fixed lists that share no id.
 */
#include "HidProductFamily.h"

#include <algorithm>
#include <array>

namespace
{
// Change the size along with the list: a size above the number of ids adds zeros, and id 0 would
// then match.
constexpr std::array<std::uint16_t, 10> wirelessTx { 30, 41, 45, 61, 68, 86, 95, 99, 105, 110 };
constexpr std::array<std::uint16_t, 10> wirelessRx { 31, 42, 46, 70, 88, 97, 106, 112, 125, 129 };
} // namespace

bool isWirelessTxProductId (std::uint16_t productId)
{
    return std::find (wirelessTx.begin(), wirelessTx.end(), productId) != wirelessTx.end();
}

bool isWirelessRxProductId (std::uint16_t productId)
{
    return std::find (wirelessRx.begin(), wirelessRx.end(), productId) != wirelessRx.end();
}

bool isWirelessProductId (std::uint16_t productId)
{
    return isWirelessTxProductId (productId) || isWirelessRxProductId (productId);
}
