#pragma once

#include <app/settings/TextFormatting.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <optional>

/** Markers and broadcast metadata of recordings: reading them from source WAV files, shifting their
    time values when an export starts later than the source, and appending cue points, their labels
    and an iXML chunk to finished WAV files.

    Recording markers use MarkerList with times in samples: `resolution` is the list's sample rate
    (0 = the first source's), `set` is the dropout flag and `wholeTake` the console's constant-drop
    cues. */
/** The broadcast keys copied from a source, in copying order ("IXML" first). */
const juce::StringArray& sourceMetadataKeys();

/** The source's "IXML" and "bwav ..." values, for an existing ".wav" (any case) file that opens with
    a non-zero rate. True when anything was copied. */
bool readSourceMetadata (const juce::String& path, juce::StringPairArray& out, juce::AudioFormatManager& formats);

/** The cue markers of the sources played end to end; reading stops at the first file that is not a
    WAV-type file or does not open. Builds the ranges only when every file was read. */
void readExportMarkers (const juce::StringArray& sources, MarkerList& list, juce::AudioFormatManager& formats);

/** Appends the reader's cue points at offset (samples of the reader) and advances offset by its length. */
void readMarkersFromReader (juce::AudioFormatReader& reader, MarkerList& list, std::int64_t& offset, bool useLabels);

/** The iXML's two sample counts (time since midnight, broadcast time reference); false unless all four
    halves are present. */
bool readIXMLTimestamps (const juce::String& ixml, std::uint64_t& timestamp, std::uint64_t& timeReference);
/** Replaces both counts where the document has them and serialises it again (declaration, lines
    wrapped at 60, CR LF). Text that does not parse is left as it is. */
void writeIXMLTimestamps (juce::String& ixml, std::uint64_t timestamp, std::uint64_t timeReference);

/** The metadata an export carries from its first source, shifted by the trim start (milliseconds),
    merged into out. */
void shiftExportMetadata (juce::StringPairArray& out, const juce::String& firstSource, std::optional<std::uint64_t> startMs,
                          std::optional<std::uint64_t> endMs, double exportRate, juce::AudioFormatManager& formats);

/** Appends "cue " and "LIST"/"adtl" chunks for the markers to an existing ".wav" file (exact case).
    True when the chunks were written. */
bool writeMarkersToWave (const juce::String& path, const MarkerList& list);

/** Appends an "iXML" chunk holding the text to an existing WAV file. True when written. */
bool writeIXMLChunk (const juce::String& path, const juce::String& ixml);

/** The label of marker index i: its number i + 1, two or three digits at least, padded with spaces
    to 7 characters and then with zero bytes to 8. */
void makeMarkerLabel (std::size_t index, char (&label)[8]);

/** Whether the framework's WAV reader may be given this file. That reader allocates whatever size a
    chunk claims and walks its records to the claimed end, and parses "iXML" and "axml" as XML, whose
    parser reads past its buffer on broken UTF-8. So every chunk but the audio data must fit in the
    file, and those two must be valid UTF-8 of a bounded size and nesting. A file that is not RIFF
    passes: the reader rejects it by itself. */
bool isWaveSafeForFrameworkReader (const juce::File& file);

/** Whether XML text may be handed to the framework's parser: valid UTF-8 (the parser reads past its
    buffer on broken sequences) nesting no deeper than limit (it recurses on nesting). Text from a
    file is checked before it is parsed. */
bool isXmlSafeToParse (const juce::String& text, int limit);

/** Largest iXML chunk read from a source; a larger one is skipped. */
inline constexpr std::uint64_t maxIXMLSize = 1 << 20;
