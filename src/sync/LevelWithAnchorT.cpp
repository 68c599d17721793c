#include "LevelWithAnchorT.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace DeckSyncTypes::Mix
{
namespace
{
// The float nearest to d. A double beyond the float range has no float to cast to (undefined
// behaviour); rounding to nearest takes it to infinity from half an ulp above the largest float on.
float nearestFloat (double d) noexcept
{
    constexpr double overflowEdge = 0x1.ffffffp127;

    if (std::isnan (d))
        return std::numeric_limits<float>::quiet_NaN();
    if (std::abs (d) >= overflowEdge)
        return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float> (d);
}

// A decimal number at the start of a token, read as juce::String::getDoubleValue reads it: white
// space, a sign, "inf" or "nan" in any case, else digits with at most one point (the first 18
// significant digits count) and an exponent. getDoubleValue itself overflows an int on a long
// exponent, which a console text can carry, so the exponent saturates here: any exponent that far
// out gives infinity or zero either way.
double readDecimal (juce::String::CharPointerType text) noexcept
{
    constexpr int maxSignificantDigits = 18;
    constexpr double inf = std::numeric_limits<double>::infinity();

    text = text.findEndOfWhitespace();

    char buffer[48] {};
    int used = 0;
    bool negative = false;

    if (*text == '-')
    {
        negative = true;
        buffer[used++] = '-';
        ++text;
    }
    else if (*text == '+')
    {
        ++text;
    }

    const auto lower = [] (juce::juce_wchar c) { return juce::CharacterFunctions::toLowerCase (c); };

    if (lower (*text) == 'n')
        return lower (text[1]) == 'a' && lower (text[2]) == 'n' ? std::numeric_limits<double>::quiet_NaN() : 0.0;

    if (lower (*text) == 'i')
        return lower (text[1]) == 'n' && lower (text[2]) == 'f' ? (negative ? -inf : inf) : 0.0;

    int significant = 0;
    std::int64_t extraExponent = 0;
    bool pointFound = false, leadingZeros = false;

    for (;;)
    {
        if (text.isDigit())
        {
            const auto digit = (int) (text.getAndAdvance() - '0');

            if (significant >= maxSignificantDigits)
            {
                if (! pointFound)
                    ++extraExponent;
                continue;
            }

            if (! pointFound && significant == 0 && digit == 0)
            {
                leadingZeros = true;
                continue;
            }

            buffer[used++] = (char) ('0' + digit);
            ++significant;
        }
        else if (! pointFound && *text == '.')
        {
            ++text;
            buffer[used++] = '.';
            pointFound = true;
        }
        else
        {
            break;
        }
    }

    if (! leadingZeros && significant == 0)
        return 0.0;

    std::int64_t exponent = 0;

    if (*text == 'e' || *text == 'E')
    {
        ++text;
        bool positive = true;

        if (*text == '-' || *text == '+')
        {
            positive = *text == '+';
            ++text;
        }

        while (text.isDigit())
        {
            const auto digit = (int) (text.getAndAdvance() - '0');
            if (exponent < 100000000)
                exponent = exponent * 10 + digit;
        }

        if (! positive)
            exponent = -exponent;
    }

    exponent += extraExponent;

    if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
        return negative ? -0.0 : 0.0;
    if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
        return negative ? -inf : inf;

    if (exponent != 0)
        std::snprintf (buffer + used, sizeof (buffer) - (size_t) used, "e%d", (int) exponent);

    // The C locale of its own, whatever the process locale: the point is always ".".
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", nullptr);
    return strtod_l (buffer, nullptr, cLocale);
}

float readNumber (const juce::String& token)
{
    return nearestFloat (readDecimal (token.getCharPointer()));
}
} // namespace

float LevelWithAnchorT::getLevel() const noexcept
{
    if (const auto* value = std::get_if<float> (&level))
        return *value;
    return -1.0f;
}

juce::String LevelWithAnchorT::toString() const
{
    juce::StringArray texts;

    for (const auto* member : { &level, &anchor })
        if (const auto* value = std::get_if<float> (member))
            texts.add (juce::String (static_cast<double> (*value)));

    return texts.joinIntoString ("|");
}

LevelWithAnchorT LevelWithAnchorT::fromString (const juce::String& text)
{
    LevelWithAnchorT result;

    const int firstBar = text.indexOfChar ('|');
    if (firstBar < 0)
        return result;

    const int secondBar = text.indexOfChar (firstBar + 1, '|');
    result.level = readNumber (text.substring (0, firstBar));
    result.anchor = readNumber (secondBar < 0 ? text.substring (firstBar + 1) : text.substring (firstBar + 1, secondBar));
    return result;
}
} // namespace DeckSyncTypes::Mix
