/*
 * Checks UTF-8 by decoding each character and comparing it with the smallest value its length may
 * carry. toString cuts the text at a zero byte and has isValid pass it before juce::String copies
 * it.
 */
#include "StrictUtf8.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace StrictUtf8
{
bool isValid (const void* data, std::size_t size) noexcept
{
    const auto* text = static_cast<const std::uint8_t*> (data);
    std::size_t i = 0;

    while (i < size && text[i] != 0)
    {
        const auto lead = text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        std::uint32_t value = 0, minimum = 0;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; value = lead & 0x1fu; minimum = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; value = lead & 0x0fu; minimum = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; value = lead & 0x07u; minimum = 0x10000; }
        else                            return false;

        // i is below size here, so the subtraction cannot wrap, and a sequence cut off by the end
        // fails before a byte past it is read.
        if (size - i - 1 < extra)
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            const auto next = text[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            value = (value << 6) | (next & 0x3fu);
        }

        // The bytes C0 80 decode to 0, below the two-byte minimum of 0x80, and fail as overlong.
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

std::optional<juce::String> toString (const char* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return juce::String();

    const auto* zero = static_cast<const char*> (std::memchr (data, 0, size));
    const auto length = zero != nullptr ? (std::size_t) (zero - data) : size;

    // Tested first because fromUTF8 takes the length as an int.
    if (length > (std::size_t) std::numeric_limits<int>::max() || ! isValid (data, length))
        return std::nullopt;

    return juce::String::fromUTF8 (data, (int) length);
}
} // namespace StrictUtf8
