#include "TextFormatting.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <langinfo.h>
#include <limits>
#include <locale.h>
#include <vector>

namespace
{
/** The user's locale from the environment, for one call; US English, then C, when it cannot be read.
    Dates never switch the process locale: that would change how every other thread formats numbers. */
class UserLocale
{
public:
    UserLocale()
    {
        for (const char* name : { "", "en_US.UTF-8", "C" })
            if ((handle = newlocale (LC_ALL_MASK, name, static_cast<locale_t> (nullptr))) != static_cast<locale_t> (nullptr))
                break;
    }

    ~UserLocale()
    {
        if (handle != static_cast<locale_t> (nullptr))
            freelocale (handle);
    }

    UserLocale (const UserLocale&) = delete;
    UserLocale& operator= (const UserLocale&) = delete;

    locale_t get() const noexcept { return handle; }

private:
    locale_t handle = static_cast<locale_t> (nullptr);
};

juce::String langInfo (nl_item item, locale_t locale)
{
    return juce::String::fromUTF8 (nl_langinfo_l (item, locale));
}

/** A strftime format cut into conversions ("%H", "%OS", "%%") and the literal runs between them. */
struct FormatToken
{
    juce::String text;
    bool isConversion = false;

    juce::juce_wchar conversion() const { return isConversion ? text.getLastCharacter() : 0; }
};

std::vector<FormatToken> tokenise (const juce::String& format)
{
    std::vector<FormatToken> tokens;

    for (int i = 0; i < format.length();)
    {
        if (format[i] == '%' && i + 1 < format.length())
        {
            const bool modified = (format[i + 1] == 'E' || format[i + 1] == 'O') && i + 2 < format.length();
            const int length = modified ? 3 : 2;
            tokens.push_back ({ format.substring (i, i + length), true });
            i += length;
            continue;
        }

        if (tokens.empty() || tokens.back().isConversion)
            tokens.push_back ({ {}, false });

        tokens.back().text << juce::String::charToString (format[i]);
        ++i;
    }

    return tokens;
}

/** The conversions that stand for a whole time (%X, %r, %T, %R) replaced by their parts, so that the
    seconds can be found. */
std::vector<FormatToken> expandTimeFormat (const juce::String& format, locale_t locale, int depth = 0)
{
    std::vector<FormatToken> out;

    for (auto& token : tokenise (format))
    {
        juce::String parts;

        switch (depth < 3 ? token.conversion() : 0)
        {
            case 'X': parts = langInfo (T_FMT, locale); break;
            case 'r': parts = langInfo (T_FMT_AMPM, locale); break;
            case 'T': parts = "%H:%M:%S"; break;
            case 'R': parts = "%H:%M"; break;
            default: break;
        }

        if (parts.isEmpty())
        {
            out.push_back (std::move (token));
            continue;
        }

        for (auto& part : expandTimeFormat (parts, locale, depth + 1))
            out.push_back (std::move (part));
    }

    return out;
}

/** The time format without its seconds: each seconds conversion goes together with the separator before
    it (or, when it comes first, the one after it). */
juce::String timeFormatWithoutSeconds (locale_t locale)
{
    auto tokens = expandTimeFormat (langInfo (T_FMT, locale), locale);

    for (size_t i = 0; i < tokens.size();)
    {
        if (tokens[i].conversion() != 'S')
        {
            ++i;
            continue;
        }

        if (i > 0 && ! tokens[i - 1].isConversion)
        {
            tokens.erase (tokens.begin() + (std::ptrdiff_t) i - 1, tokens.begin() + (std::ptrdiff_t) i + 1);
            --i;
        }
        else if (i + 1 < tokens.size() && ! tokens[i + 1].isConversion)
        {
            tokens.erase (tokens.begin() + (std::ptrdiff_t) i, tokens.begin() + (std::ptrdiff_t) i + 2);
        }
        else
        {
            tokens.erase (tokens.begin() + (std::ptrdiff_t) i);
        }
    }

    juce::String format;
    for (const auto& token : tokens)
        format << token.text;

    return format;
}

juce::String formatTime (const char* format, const std::tm& time, locale_t locale)
{
    char buffer[256] = {};

    if (strftime_l (buffer, sizeof (buffer), format, &time, locale) == 0)
        return {};

    return juce::String::fromUTF8 (buffer);
}
} // namespace

juce::String formatDuration (float seconds, bool withTenths, bool alwaysWithHours)
{
    // Negative and NaN durations read as zero; enormous ones are capped instead of overflowing.
    const float limit = static_cast<float> (std::numeric_limits<std::int32_t>::max()) * 1000.0f;
    const float milliseconds = seconds * 1000;
    const auto ms = ! (milliseconds > 0.0f) ? std::int64_t { 0 }
                                            : static_cast<std::int64_t> (std::min (milliseconds, limit));

    const auto hours = ms / 3600000;
    const auto minutes = (ms % 3600000) / 60000;
    const auto secs = (ms % 60000) / 1000;
    const auto rest = ms % 1000;

    juce::String text;

    if (hours > 0 || alwaysWithHours)
        text << juce::String::formatted ("%01lld:", static_cast<long long> (hours));

    text << juce::String::formatted ("%02d:%02d", static_cast<int> (minutes), static_cast<int> (secs));

    if (withTenths)
        text << juce::String::formatted (".%d", static_cast<int> (rest / 100));

    return text;
}

juce::String formatLocalDateTime (juce::int64 millisecondsSince1970, bool withTime)
{
    const UserLocale locale;

    std::tm time {};
    const auto seconds = static_cast<std::time_t> (millisecondsSince1970 / 1000);

    if (localtime_r (&seconds, &time) == nullptr)
        time = std::tm {};

    juce::String text = formatTime ("%x", time, locale.get());

    if (withTime)
        text << ", " << formatTime (timeFormatWithoutSeconds (locale.get()).toRawUTF8(), time, locale.get());

    // A mark that a format cannot show comes out as "?".
    return text.removeCharacters ("?");
}

juce::String replaceNonAsciiCharacters (const juce::String& text, const juce::String& replacement)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c >= 1 && c <= 127)
            out << juce::String::charToString (c);
        else
            out << replacement;
    }

    return out;
}

void mergeMarkerRanges (MarkerList& list)
{
    list.ranges.clear();

    if (list.wholeTake)
    {
        // The take's end is its second marker; a list damaged down to fewer has no range.
        if (list.markers.size() >= 2)
            list.ranges.emplace_back (0.0, list.markers[1].time);

        return;
    }

    bool open = false;
    double start = 0.0, end = 0.0;
    const double gap = 10.0 * list.resolution;

    for (const auto& marker : list.markers)
    {
        if (marker.set == 0)
            continue;

        if (! open)
        {
            start = end = marker.time;
            open = true;
        }
        else if (marker.time - end > gap)
        {
            list.ranges.emplace_back (start, end);
            start = end = marker.time;
        }
        else
        {
            end = marker.time;
        }
    }

    if (open)
        list.ranges.emplace_back (start, end);
}
