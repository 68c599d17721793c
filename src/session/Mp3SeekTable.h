#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace talmir
{
/** Byte offsets of the audio frames of an MP3 file, in file order, without the frame that carries the
    encoder's tag. The reader seeks through it; the writer stores it in a sidecar file beside the MP3. */
using SeekTable = std::vector<juce::uint32>;

/** Largest sidecar file the loader reads; a bigger one is refused unread. */
constexpr juce::int64 maxSeekTableFileSize = 16 * 1024 * 1024;

/** Shortest possible Layer III frame (MPEG-2.5, 8 kbit/s at 12000 Hz): bounds a file's frame count. */
constexpr int minMpegFrameLength = 48;

/** The four header bytes as one big-endian value. */
juce::uint32 mpegHeaderValue (const juce::uint8* bytes) noexcept;

/** Sync, version, Layer III, bit-rate, sample-rate and emphasis checks on four header bytes. */
bool isMpegFrameHeader (const juce::uint8* bytes) noexcept;

/** Frame length in bytes, padding included; 0 for a reserved version or sample rate, or a zero bit
    rate without padding. */
int mpegFrameLength (juce::uint32 header) noexcept;
int mpegSampleRate (juce::uint32 header) noexcept;   // Hz; 0 when reserved
int mpegBitRate (juce::uint32 header) noexcept;      // kbit/s; 0 for free format and index 15
int mpegPaddingSize (juce::uint32 header) noexcept;  // bytes the padding bit adds
int mpegSamplesPerFrame (juce::uint32 header) noexcept;

/** Positions the stream at the first frame header that another valid header follows. */
bool findFirstFrame (juce::InputStream& stream);

/** Scans the stream from its start. False when no frame is found or a header has no length (the
    offsets found so far stay in the table). dropFirst removes the first offset (the tag frame). */
bool buildSeekTable (juce::InputStream& stream, SeekTable& table, bool dropFirst);

/** The table of an MP3 file, first frame dropped; empty when the file cannot be read. */
SeekTable seekTableFromFile (const juce::File& mp3File);

/** Writes the sidecar ({"version": 0, "table": [...]}) through a temporary file renamed over it. */
bool saveSeekTable (const SeekTable& table, const juce::File& sidecar);

/** Reads a sidecar. Any missing, oversized, unparsable or mistyped content empties the table and
    returns false. */
bool loadSeekTable (SeekTable& table, const juce::File& sidecar);

/** The sidecar of an MP3 file: same folder and base name with ".tmk", only for names whose extension
    is exactly ".mp3"; otherwise a default (empty) File. */
juce::File seekTableFileFor (const juce::File& mp3File);

/** Whether a loaded table fits the file it claims to index: not empty, strictly rising, no longer than
    the file's possible frame count, its last offset inside the file and its first on a frame header. */
bool seekTableFitsStream (const SeekTable& table, juce::InputStream& stream);
} // namespace talmir
