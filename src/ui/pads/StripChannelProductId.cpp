/*
 * Tests a product id against a fixed list in one switch; an id outside the list, 0 included, gives
 * false.
 */
#include "StripChannelProductId.h"

bool isStripChannelProductId (std::uint16_t productId) noexcept
{
    switch (productId)
    {
        case 21: case 26: case 28: case 42: case 51: case 53: case 62: case 70:
        case 74: case 84: case 88: case 97: case 106: case 112: case 125: case 129:
            return true;
        default:
            return false;
    }
}
