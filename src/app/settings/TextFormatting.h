#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

/** A recording's markers and the time ranges merged from them. Times are in one unit throughout:
    seconds, or samples for the recorder's and the exporter's cue markers, whose resolution is then
    the sample rate (one second of samples). */
struct MarkerList
{
    struct Marker
    {
        std::uint8_t kind = 0;
        std::uint8_t set = 0;   // only markers with a non-zero flag count
        double time = 0.0;      // seconds
    };

    double resolution = 0.0;    // seconds; markers more than 10 x this apart start a new range
    std::vector<Marker> markers;
    std::vector<std::pair<double, double>> ranges;  // (start, end) in seconds: the result
    bool wholeTake = false;     // one range from 0 to the take's end marker (the second marker)
};

/** "[h:]mm:ss[.t]" of a duration: hours when above 0 or forced, tenths when asked. The milliseconds
    are truncated, not rounded. */
juce::String formatDuration (float seconds, bool withTenths, bool alwaysWithHours);

/** The local date of a time (milliseconds since 1970) in the user's short date format, and with
    withTime ", " and the time of day without seconds in the user's format. Safe on any thread: it
    reads the user's locale for this call only and leaves the process locale alone. */
juce::String formatLocalDateTime (juce::int64 millisecondsSince1970, bool withTime);

/** The text with every character outside 1..127 replaced by the replacement (dropped when it is empty). */
juce::String replaceNonAsciiCharacters (const juce::String& text, const juce::String& replacement);

/** Fills list.ranges from its markers. */
void mergeMarkerRanges (MarkerList& list);
