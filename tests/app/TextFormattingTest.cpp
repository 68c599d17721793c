/*
 * Checks the text helpers for durations, non-ASCII replacement and local dates, and the merging of
 * markers into time ranges. The first three tests are plain tables of input and result. The date
 * tests set LC_ALL for a scope and compare with what date(1) prints under the same environment, so
 * they hold in any time zone. The last one formats dates while a second thread works with decimal
 * numbers, to show that the process locale stays untouched.
 */
#include <app/settings/TextFormatting.h>

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

// Hours appear once the time reaches an hour even without the flag: 3725 s is 3600 + 2 x 60 + 5,
// so "1:02:05". The flag forces them for shorter times. Minutes and seconds take two digits, while
// hours are not padded.
TEST (FormatDuration, Cases)
{
    const struct
    {
        float seconds;
        bool tenths, hours;
        const char* text;
    } cases[] = {
        { 75.25f, true, false, "01:15.2" },
        { 3725.0f, false, false, "1:02:05" },
        { 5.0f, false, true, "0:00:05" },
        { 0.99f, true, false, "00:00.9" },    // truncated, not rounded
        { 0.7f, true, false, "00:00.7" },     // float arithmetic: 0.7f x 1000 is exactly 700
        { 0.0f, false, false, "00:00" },
        { 0.0f, true, true, "0:00:00.0" },
        { 59.999f, true, false, "00:59.9" },
        { 205.0f, false, false, "03:25" },
        { 36000.0f, false, false, "10:00:00" },
        { 360000.0f, false, false, "100:00:00" },
        { -1.0f, true, false, "00:00.0" },    // below the expected range: zero
        { std::numeric_limits<float>::quiet_NaN(), false, false, "00:00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        EXPECT_EQ (formatDuration (c.seconds, c.tenths, c.hours), c.text);
    }

    // No particular text is required for infinity; the call just has to return something.
    EXPECT_FALSE (formatDuration (std::numeric_limits<float>::infinity(), false, false).isEmpty());
}

TEST (ReplaceNonAsciiCharacters, Cases)
{
    const struct
    {
        const char* text;
        const char* replacement;
        const char* result;
    } cases[] = {
        { "Café", "_", "Caf_" },
        { "Café", "", "Caf" },
        { "Ünïcödé", "?", "?n?c?d?" },
        { "a😀b", "--", "a--b" },          // one character outside the basic plane is one replacement
        { "plain ASCII ~\t\n", "_", "plain ASCII ~\t\n" },
        { "", "_", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The literals are UTF-8 and are decoded first, so the two bytes of "é" count as one
        // character and give one "_".
        EXPECT_EQ (replaceNonAsciiCharacters (juce::String::fromUTF8 (c.text), juce::String::fromUTF8 (c.replacement)),
                   juce::String::fromUTF8 (c.result));
    }
}

TEST (MergeMarkerRanges, Cases)
{
    using Ranges = std::vector<std::pair<double, double>>;
    // Builds a marker at time t. The second field is the flag that makes a marker count; it is set
    // unless 0 is passed.
    auto marker = [] (double t, std::uint8_t set = 1) { return MarkerList::Marker { 2, set, t }; };

    // The lists hold the resolution, the markers, the ranges and the whole-take switch. At
    // resolution 0.1 the limit is 1.0: 1.0 and 1.5 join, 10.0 starts a new range. In the third row
    // the unflagged 1.8 would bridge the gap from 1.0 to 2.5 if it counted, so two ranges prove it
    // was skipped. For a whole take the flag does not matter: 12.5 ends the range with its flag at
    // 0.
    const struct
    {
        const char* label;
        MarkerList list;
        Ranges expected;
    } cases[] = {
        { "gap above 10 x resolution splits", { 0.1, { marker (1.0), marker (1.5), marker (10.0) }, {}, false }, { { 1.0, 1.5 }, { 10.0, 10.0 } } },
        { "gap of exactly 10 x resolution joins", { 0.25, { marker (1.0), marker (3.5) }, {}, false }, { { 1.0, 3.5 } } },
        { "markers without their flag are skipped", { 0.1, { marker (0.5, 0), marker (1.0), marker (1.8, 0), marker (2.5) }, {}, false }, { { 1.0, 1.0 }, { 2.5, 2.5 } } },
        { "no set marker gives no range", { 0.1, { marker (1.0, 0), marker (2.0, 0) }, {}, false }, {} },
        { "no marker at all", { 0.1, {}, {}, false }, {} },
        { "earlier ranges are cleared", { 0.1, { marker (4.0) }, { { 9.0, 9.5 } }, false }, { { 4.0, 4.0 } } },
        { "whole take ends at its second marker", { 0.1, { marker (0.0, 0), marker (12.5, 0), marker (20.0) }, {}, true }, { { 0.0, 12.5 } } },
        { "whole take with one marker left has no range", { 0.1, { marker (3.0) }, { { 1.0, 2.0 } }, true }, {} },
        { "whole take with no marker has no range", { 0.1, {}, {}, true }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // mergeMarkerRanges changes the list in place, and the table is const, so it works on a
        // copy.
        auto list = c.list;
        mergeMarkerRanges (list);
        EXPECT_EQ (list.ranges, c.expected);
    }
}

namespace
{
/** Sets LC_ALL for the test and puts it back afterwards. */
class ScopedLocaleEnvironment
{
public:
    explicit ScopedLocaleEnvironment (const char* name)
    {
        // The value is copied into a string before setenv runs, since that call may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv ("LC_ALL"))
            previous = old;
        ::setenv ("LC_ALL", name, 1);
    }

    ~ScopedLocaleEnvironment()
    {
        // An empty optional means LC_ALL was not set at all. It is then removed, because a
        // variable left set to some value is not the same state.
        if (previous.has_value())
            ::setenv ("LC_ALL", previous->c_str(), 1);
        else
            ::unsetenv ("LC_ALL");
    }

private:
    std::optional<std::string> previous;
};

/** What date(1) prints for a time under the present environment. */
juce::String dateTool (juce::int64 secondsSince1970, const juce::String& format)
{
    // The child inherits this process's environment, so a ScopedLocaleEnvironment in force decides
    // the language of the output.
    juce::ChildProcess date;
    // "@" makes date(1) read the number as seconds since 1970. The arguments go as an array, so a
    // format with a space, such as "%I:%M %p", stays one argument.
    if (! date.start (juce::StringArray { "/usr/bin/date", "-d", "@" + juce::String (secondsSince1970), "+" + format }, juce::ChildProcess::wantStdOut))
        return "<failed>";

    return date.readAllProcessOutput().trimEnd();
}

bool localeExists (const char* name)
{
    // newlocale gives null when the system lacks the locale, and it does not change the locale in
    // use, so this can be asked without side effects.
    auto l = newlocale (LC_ALL_MASK, name, static_cast<locale_t> (nullptr));
    if (l == static_cast<locale_t> (nullptr))
        return false;
    freelocale (l);
    return true;
}
} // namespace

TEST (FormatLocalDateTime, FollowsTheUsersLocaleWithoutSeconds)
{
    const juce::int64 when = 1700000087;  // 47 seconds past the minute

    const struct
    {
        const char* locale;
        const char* timeFormat;  // the locale's time of day without its seconds, for date(1)
    } cases[] = {
        { "en_US.UTF-8", "%I:%M %p" },
        { "de_DE.UTF-8", "%H:%M" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.locale);
        ASSERT_TRUE (localeExists (c.locale)) << "run scripts/setup to generate the locale";
        const ScopedLocaleEnvironment env (c.locale);

        const auto date = dateTool (when, "%x");
        const auto time = dateTool (when, c.timeFormat);
        EXPECT_FALSE (date.isEmpty());

        // The function takes milliseconds and date(1) seconds; the extra 999 ms still fall within
        // the same second.
        EXPECT_EQ (formatLocalDateTime (when * 1000 + 999, false), date);
        EXPECT_EQ (formatLocalDateTime (when * 1000, true), date + ", " + time);
        EXPECT_FALSE (formatLocalDateTime (when * 1000, true).contains (":47"));
    }

    // "<failed>" is not empty and so gets past the isEmpty check in the loop; this line names the
    // cause when date(1) could not be started.
    EXPECT_NE (dateTool (when, "%x"), "<failed>");
}

TEST (FormatLocalDateTime, AnUnknownLocaleFallsBackToUsEnglish)
{
    const ScopedLocaleEnvironment env ("xx_NOWHERE.UTF-8");
    const auto text = formatLocalDateTime (1700000087000, true);
    // Only the characters are checked, not the exact time, so the result does not depend on the
    // time zone. The letters allow for AM and PM.
    EXPECT_TRUE (text.containsOnly ("0123456789/:, APM")) << text;
    EXPECT_TRUE (text.contains (", "));
}

TEST (FormatLocalDateTime, LeavesTheProcessLocaleAndOtherThreadsAlone)
{
    ASSERT_TRUE (localeExists ("de_DE.UTF-8"));
    const ScopedLocaleEnvironment env ("de_DE.UTF-8");
    // Passing nullptr only queries. The name is copied because a later setlocale call may
    // overwrite the buffer it points to.
    const std::string before = std::setlocale (LC_ALL, nullptr);

    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 }, checks { 0 };

    // A German locale made global would turn these decimal points into commas.
    std::thread numbers ([&] {
        char buffer[32];
        while (! stop.load())
        {
            // snprintf and strtod both follow the process locale, so they cover writing and
            // reading. 1.25 and 2.5 are exact in binary, so rounding cannot cause a false alarm.
            std::snprintf (buffer, sizeof (buffer), "%.2f", 1.25);
            if (std::string (buffer) != "1.25" || std::strtod ("2.5", nullptr) != 2.5)
                ++wrong;
            ++checks;
        }
    });

    // Runs at least 2000 times and goes on until the thread has made 1000 checks, so a thread that
    // starts late still overlaps with the formatting.
    for (int i = 0; i < 2000 || checks.load() < 1000; ++i)
        (void) formatLocalDateTime (1700000087000 + i * 60000, true);

    stop = true;
    // Joined before the count is read, so it is final, and before the locals the thread refers to
    // go out of scope.
    numbers.join();

    EXPECT_EQ (wrong.load(), 0);
    EXPECT_EQ (std::setlocale (LC_ALL, nullptr), before);
}
