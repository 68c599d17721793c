#include "FirmwareVersion.h"

namespace
{
// The low byte of the decimal integer at the start of part, as the C library would read it; kept
// modulo 256 while reading, so that any number of digits is fine.
std::uint8_t leadingIntegerLowByte (juce::String::CharPointerType p)
{
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    unsigned value = 0;
    while (p.isDigit())
        value = (value * 10u + static_cast<unsigned> (p.getAndAdvance() - '0')) & 0xFFu;

    return static_cast<std::uint8_t> ((negative ? 256u - value : value) & 0xFFu);
}
} // namespace

FirmwareVersion FirmwareVersion::fromString (const juce::String& text)
{
    std::uint8_t parts[3] {};
    int numParts = 0;
    auto start = text.getCharPointer();

    // Every "." ends a part, so "1.2." has three parts (the last one empty) and "1.2" two.
    for (auto p = start;; ++p)
    {
        const auto c = *p;
        if (c != '.' && c != 0)
            continue;

        if (numParts < 3)
            parts[numParts] = leadingIntegerLowByte (start);
        ++numParts;

        if (c == 0)
            break;
        start = p + 1;
    }

    if (numParts < 3)
        return {};

    return { parts[0], parts[1], parts[2] };
}
