/*
 * Indexes MP3 audio by walking its frame headers and keeps the resulting byte offsets in a JSON
 * sidecar. A scan finds the first header that a second one confirms, then hops from frame to frame
 * by the length each header implies. Saving goes through a JSON library, while loading uses a
 * hand-written parser that hands over a table only when the whole text is valid. Loading checks
 * the text alone; whether the offsets suit a given stream is a separate test, seekTableFitsStream.
 */
#include "Mp3SeekTable.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/vector.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>

namespace talmir
{
namespace
{
// Indexed by the header's four bit-rate bits, in kbit/s. The zeros at both ends are free format
// and the forbidden index 15, so neither yields a rate.
constexpr int bitRatesMpeg1[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
constexpr int bitRatesMpeg2[16] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
// Index 3 is reserved and has no entry; mpegSampleRate rules it out before indexing.
constexpr int sampleRatesMpeg1[3] = { 44100, 48000, 32000 };

// The shifts count on the big-endian value mpegHeaderValue builds: 0xFFFB9064 gives version 3,
// layer 1, bit-rate index 9 and sample-rate index 0.
int versionBits (juce::uint32 h) noexcept { return (int) ((h >> 19) & 3); }   // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
int layerBits (juce::uint32 h) noexcept { return (int) ((h >> 17) & 3); }     // 1 Layer III
int bitRateIndex (juce::uint32 h) noexcept { return (int) ((h >> 12) & 15); }
int sampleRateIndex (juce::uint32 h) noexcept { return (int) ((h >> 10) & 3); }

// Repeats the read because one call may return fewer bytes than asked for; a result below count
// means the stream ended or failed.
int readUpTo (juce::InputStream& stream, juce::uint8* dest, int count)
{
    int got = 0;

    while (got < count)
    {
        const int n = stream.read (dest + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }

    return got;
}

/** Reads the sidecar's JSON by hand: an object whose member "version" is a whole number and whose
    member "table" is an array of whole numbers from 0 to 2^32 - 1, members in any order, members
    nobody reads skipped. A general parser's number reading misbehaves on some texts (a zero written
    with many digits reaches undefined behaviour in its fast path); here no number is ever converted
    but the ones kept, and those only from their digits. Nothing recurses: nesting is counted. */
class SidecarReader
{
public:
    // Keeps pointers into text, not a copy, so the string must outlive the reader.
    explicit SidecarReader (const std::string& text) : next (text.data()), end (text.data() + text.size()) {}

    bool read (SeekTable& table)
    {
        bool haveVersion = false, haveTable = false;
        // Filled in place of the caller's table, which stays untouched unless the whole text
        // proves valid.
        SeekTable loaded;

        skipSpace();
        if (! take ('{'))
            return false;

        skipSpace();
        if (! take ('}'))
        {
            // A comma leads back to a required name, so a trailing comma before the closing brace
            // is refused.
            do
            {
                skipSpace();
                std::string name;
                if (! readString (&name))
                    return false;
                skipSpace();
                if (! take (':'))
                    return false;
                skipSpace();

                // The first of each name counts; a repeated one must still be well formed.
                if (name == "version" && ! haveVersion)
                {
                    if (! readVersion())
                        return false;
                    haveVersion = true;
                }
                else if (name == "table" && ! haveTable)
                {
                    if (! readTable (loaded))
                        return false;
                    haveTable = true;
                }
                else if (! skipValue())
                {
                    return false;
                }
                skipSpace();
            } while (take (','));

            if (! take ('}'))
                return false;
        }

        skipSpace();
        // Anything but white space after the closing brace is refused, as is an object lacking
        // either member.
        if (next != end || ! haveVersion || ! haveTable)
            return false;

        table = std::move (loaded);
        return true;
    }

private:
    static constexpr int maxNesting = 64;

    bool atEnd() const noexcept { return next == end; }
    // The zero returned at the end matches no token the parser tests for, so callers can look
    // ahead without asking for the end first.
    char peek() const noexcept { return atEnd() ? '\0' : *next; }
    static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    bool take (char c) noexcept
    {
        if (atEnd() || *next != c)
            return false;
        ++next;
        return true;
    }

    // The remaining length is compared first, so memcmp never reads past the text. What follows
    // the word is not looked at: in "nullx" the x is left over and the caller then refuses it.
    bool takeWord (const char* word) noexcept
    {
        const auto length = std::strlen (word);
        if ((size_t) (end - next) < length || std::memcmp (next, word, length) != 0)
            return false;
        next += length;
        return true;
    }

    void skipSpace() noexcept
    {
        while (! atEnd() && (*next == ' ' || *next == '\t' || *next == '\n' || *next == '\r'))
            ++next;
    }

    /** A string; its text (escapes decoded, where they stand for ASCII) into name when given. */
    bool readString (std::string* name)
    {
        if (! take ('"'))
            return false;

        while (! atEnd())
        {
            // The cast keeps bytes from 0x80 up from turning negative where char is signed, so
            // UTF-8 text passes the control-character test below.
            const auto c = (unsigned char) *next++;
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
            {
                if (name != nullptr)
                    name->push_back ((char) c);
                continue;
            }

            if (atEnd())
                return false;
            const char escape = *next++;
            char plain = 0;
            switch (escape)
            {
                case '"': case '\\': case '/': plain = escape; break;
                case 'b': plain = '\b'; break;
                case 'f': plain = '\f'; break;
                case 'n': plain = '\n'; break;
                case 'r': plain = '\r'; break;
                case 't': plain = '\t'; break;
                case 'u':
                {
                    unsigned value = 0;
                    for (int k = 0; k < 4; ++k)
                    {
                        // The end of the text counts as a bad digit, so an escape cut short fails.
                        const int digit = atEnd() ? -1 : juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *next);
                        if (digit < 0)
                            return false;
                        // The value builds up from the left: the digits 0041 give 0, 0, 4 and then
                        // 65, the letter A.
                        value = value * 16 + (unsigned) digit;
                        ++next;
                    }
                    // Only names matter here, and ours are ASCII: any other character stands in as
                    // one that no name of ours holds.
                    plain = value < 0x80 ? (char) value : '\x7f';
                    break;
                }
                default:
                    return false;
            }
            if (name != nullptr)
                name->push_back (plain);
        }

        return false;
    }

    /** The digits of a number's integer part, without its sign; false when there is none or it has a
        leading zero. */
    bool readDigits (const char*& first, const char*& last) noexcept
    {
        first = next;
        // A zero must stand alone: 0 passes, while 007 fails at its second digit.
        if (take ('0'))
        {
            last = next;
            return ! isDigit (peek());
        }
        while (isDigit (peek()))
            ++next;
        last = next;
        return last != first;
    }

    /** True when a fraction or an exponent follows: the number is no whole number. */
    bool fractionOrExponentFollows() const noexcept
    {
        const char c = peek();
        return c == '.' || c == 'e' || c == 'E';
    }

    // Checks that the version is a whole number within signed 32-bit range and then discards it;
    // no particular version is demanded.
    bool readVersion()
    {
        const bool negative = take ('-');
        const char *first = nullptr, *last = nullptr;
        if (! readDigits (first, last) || fractionOrExponentFollows())
            return false;

        std::uint64_t magnitude = 0;
        const auto [stop, error] = std::from_chars (first, last, magnitude);
        // The negative side reaches one further: -2147483648 passes while 2147483648 fails. Digits
        // beyond 64 bits come back from from_chars as an error.
        return error == std::errc() && stop == last
            && magnitude <= (negative ? (std::uint64_t) std::numeric_limits<std::int32_t>::max() + 1
                                      : (std::uint64_t) std::numeric_limits<std::int32_t>::max());
    }

    // Appends elements as they are read, so a failure leaves a partial table behind; read passes
    // its local table and discards it in that case.
    bool readTable (SeekTable& table)
    {
        if (! take ('['))
            return false;

        skipSpace();
        if (take (']'))
            return true;

        do
        {
            skipSpace();
            const char *first = nullptr, *last = nullptr;
            // No sign is taken first, so a negative offset fails here for want of a digit.
            if (! readDigits (first, last) || fractionOrExponentFollows())
                return false;

            juce::uint32 offset = 0;
            const auto [stop, error] = std::from_chars (first, last, offset);
            // Above 4294967295 from_chars reports a range error and does not wrap around.
            if (error != std::errc() || stop != last)
                return false;

            table.push_back (offset);
            skipSpace();
        } while (take (','));

        return take (']');
    }

    // Checks only the number's grammar and computes no value, so neither its size nor its count of
    // digits matters.
    bool skipNumber() noexcept
    {
        take ('-');
        const char *first = nullptr, *last = nullptr;
        if (! readDigits (first, last))
            return false;

        if (take ('.'))
        {
            if (! isDigit (peek()))
                return false;
            while (isDigit (peek()))
                ++next;
        }

        if (take ('e') || take ('E'))
        {
            // At most one sign: a minus is tried only when there was no plus.
            if (! take ('+'))
                take ('-');
            if (! isDigit (peek()))
                return false;
            while (isDigit (peek()))
                ++next;
        }

        return true;
    }

    /** A member's name and its colon, inside a skipped object. */
    bool readMemberName()
    {
        skipSpace();
        if (! readString (nullptr))
            return false;
        skipSpace();
        return take (':');
    }

    /** Any value, arrays and objects counted by their nesting rather than read by recursion. */
    bool skipValue()
    {
        std::array<char, maxNesting> open {};   // the closing bracket of each open array or object
        int depth = 0;

        for (;;)
        {
            skipSpace();
            const char c = peek();

            if (c == '[' || c == '{')
            {
                // A 65th open level is refused, which keeps the index inside the array.
                if (depth == maxNesting)
                    return false;
                // The expected closer is stored, so a mismatched pair such as [1} is caught when
                // the container ends.
                open[(size_t) depth++] = c == '[' ? ']' : '}';
                ++next;
                skipSpace();

                // An empty container is already a complete value and goes on to the step after a
                // value; otherwise the outer loop reads its first element.
                if (take (open[(size_t) depth - 1]))
                {
                    --depth;
                }
                else
                {
                    if (c == '{' && ! readMemberName())
                        return false;
                    continue;
                }
            }
            else if (c == '"')
            {
                if (! readString (nullptr))
                    return false;
            }
            else if (c == '-' || isDigit (c))
            {
                if (! skipNumber())
                    return false;
            }
            else if (! (takeWord ("true") || takeWord ("false") || takeWord ("null")))
            {
                return false;
            }

            // After a value: the next member or element of its container, or the container's end.
            for (;;)
            {
                // With nothing open, the value just finished is the one the caller asked to skip.
                if (depth == 0)
                    return true;

                skipSpace();
                if (take (','))
                {
                    if (open[(size_t) depth - 1] == '}' && ! readMemberName())
                        return false;
                    // Back to the outer loop, which reads the value after the comma.
                    break;
                }
                if (! take (open[(size_t) depth - 1]))
                    return false;
                // A closed container is itself a value of the one around it, so the inner loop
                // goes round again. In [[1]] the first bracket brings the depth from 2 to 1, the
                // second to 0.
                --depth;
            }
        }
    }

    const char* next;
    const char* const end;
};
} // namespace

// Each byte is widened before its shift, so a first byte of 0xff does not run into the sign bit of
// an int.
juce::uint32 mpegHeaderValue (const juce::uint8* b) noexcept
{
    return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | (juce::uint32) b[3];
}

bool isMpegFrameHeader (const juce::uint8* b) noexcept
{
    // The sync is eleven set bits, hence the 0xe0 bound on the second byte. Bit-rate index 0, free
    // format, passes here although the tables hold no rate for it.
    return b[0] == 0xff
        && b[1] >= 0xe0
        && ((b[1] >> 3) & 3) != 1
        && ((b[1] >> 1) & 3) == 1
        && ((b[2] >> 4) & 15) != 15
        && ((b[2] >> 2) & 3) != 3
        && (b[3] & 3) != 2;
}

int mpegSampleRate (juce::uint32 h) noexcept
{
    const int version = versionBits (h), index = sampleRateIndex (h);

    if (version == 1 || index == 3)
        return 0;

    // The MPEG-1 rate is halved for MPEG-2 and quartered for MPEG-2.5: index 0 gives 44100, 22050
    // and 11025 Hz.
    const int rate = sampleRatesMpeg1[index];
    return version == 3 ? rate : (version == 2 ? rate / 2 : rate / 4);
}

int mpegBitRate (juce::uint32 h) noexcept
{
    const int version = versionBits (h);

    if (version == 1)
        return 0;

    return version == 3 ? bitRatesMpeg1[bitRateIndex (h)] : bitRatesMpeg2[bitRateIndex (h)];
}

int mpegPaddingSize (juce::uint32 h) noexcept
{
    if ((h & (1u << 9)) == 0)
        return 0;

    // Padding adds one slot, which is four bytes in Layer I (layer bits 3) and one byte in the
    // other layers.
    return layerBits (h) == 3 ? 4 : 1;
}

int mpegSamplesPerFrame (juce::uint32 h) noexcept
{
    // These are the Layer III counts; the layer bits are not consulted.
    return versionBits (h) == 3 ? 1152 : 576;
}

int mpegFrameLength (juce::uint32 h) noexcept
{
    const int rate = mpegSampleRate (h);

    if (rate == 0)
        return 0;

    // The coefficient is samples per frame times 1000 / 8: 1152 * 125 = 144000 and 576 * 125 =
    // 72000. At 128 kbit/s and 44100 Hz without padding, 144000 * 128 / 44100 rounds down to 417
    // bytes.
    const int coefficient = versionBits (h) == 3 ? 144000 : 72000;
    return mpegPaddingSize (h) + (int) ((juce::int64) coefficient * mpegBitRate (h) / rate);
}

bool findFirstFrame (juce::InputStream& stream)
{
    constexpr int chunk = 4096;
    // The three extra bytes let a header that starts on the chunk's last byte be tested whole. The
    // next window begins one chunk on, so no position is skipped or tested twice.
    juce::uint8 window[chunk + 3];
    juce::int64 base = 0;

    for (;;)
    {
        // Set afresh for each window, since confirming a candidate moves the stream elsewhere.
        if (! stream.setPosition (base))
            return false;

        const int got = readUpTo (stream, window, chunk + 3);

        for (int i = 0; i + 4 <= got; ++i)
        {
            if (! isMpegFrameHeader (window + i))
                continue;

            const int length = mpegFrameLength (mpegHeaderValue (window + i));
            if (length <= 0)
                continue;

            // Four matching bytes can occur by chance in a tag or picture, so a candidate counts
            // only if another header stands exactly one frame length on.
            juce::uint8 next[4] = {};
            if (stream.setPosition (base + i + length) && readUpTo (stream, next, 4) == 4 && isMpegFrameHeader (next))
                return stream.setPosition (base + i);
        }

        // A short window means the stream has ended, with all its positions already tried.
        if (got < chunk + 3)
            return false;

        base += chunk;
    }
}

bool buildSeekTable (juce::InputStream& stream, SeekTable& table, bool dropFirst)
{
    table.clear();

    if (! stream.setPosition (0) || ! findFirstFrame (stream))
        return false;

    const juce::int64 end = stream.getTotalLength();
    // findFirstFrame leaves the stream on the first header, where the walk begins.
    juce::int64 position = stream.getPosition();
    bool result = true;

    while (position < end)
    {
        // Zeroed because a read cut short by the stream's end leaves the remaining bytes as they
        // are.
        juce::uint8 bytes[4] = {};
        stream.setPosition (position);
        readUpTo (stream, bytes, 4);
        const juce::uint32 header = mpegHeaderValue (bytes);

        const int length = mpegFrameLength (header);
        // A step of zero would repeat this position forever, so the scan ends here as failed. Four
        // zero bytes also land here, as their bit rate is zero.
        if (length == 0)
        {
            result = false;
            break;
        }

        // Data that is no Layer III header ends the walk without making it a failure. The letters
        // TAG that open an ID3v1 tag, for instance, have a length by the formula but layer bits 0.
        if (sampleRateIndex (header) == 3 || bitRateIndex (header) == 15 || versionBits (header) == 1 || layerBits (header) != 1)
            break;

        if (position > (juce::int64) std::numeric_limits<juce::uint32>::max())
            break;   // offsets are 32-bit

        table.push_back ((juce::uint32) position);
        // Clamped to the end, so a last frame cut short keeps its offset and the loop still stops.
        position = std::min (end, position + length);
    }

    // A failed scan keeps its first offset too.
    if (result && dropFirst && ! table.empty())
        table.erase (table.begin());

    return result;
}

SeekTable seekTableFromFile (const juce::File& mp3File)
{
    SeekTable table;
    juce::FileInputStream stream (mp3File);

    if (stream.openedOk())
        buildSeekTable (stream, table, true);

    return table;
}

bool saveSeekTable (const SeekTable& table, const juce::File& sidecar)
{
    if (sidecar == juce::File())
        return false;

    std::ostringstream text;
    {
        // The archive writes its closing brace when destroyed, so this scope has to end before the
        // text is taken.
        cereal::JSONOutputArchive archive (text, cereal::JSONOutputArchive::Options (17, cereal::JSONOutputArchive::Options::IndentChar::space, 4));
        archive (cereal::make_nvp ("version", 0), cereal::make_nvp ("table", table));
    }

    juce::TemporaryFile temporary (sidecar);
    {
        // The inner scope closes the file before it replaces the target. Each early return leaves
        // an existing sidecar as it was.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        const std::string s = text.str();
        if (! out.write (s.data(), s.size()))
            return false;

        out.flush();
        // Buffered bytes may fail only once flushed, so the status is asked for afterwards.
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool loadSeekTable (SeekTable& table, const juce::File& sidecar)
{
    table.clear();

    if (sidecar == juce::File() || ! sidecar.existsAsFile() || sidecar.getSize() > maxSeekTableFileSize)
        return false;

    juce::MemoryBlock bytes;
    // The size is tested again on the bytes in hand, as the file may have grown since the first
    // look.
    if (! sidecar.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxSeekTableFileSize)
        return false;

    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    SidecarReader reader (text);
    // The reader leaves the table alone on failure, so it stays empty from the clear above.
    return reader.read (table);
}

juce::File seekTableFileFor (const juce::File& mp3File)
{
    // The comparison is case-sensitive: a name ending in ".MP3" gets no sidecar.
    if (mp3File == juce::File() || mp3File.getFileExtension() != ".mp3")
        return {};

    return mp3File.withFileExtension (".tmk");
}

bool seekTableFitsStream (const SeekTable& table, juce::InputStream& stream)
{
    const juce::int64 size = stream.getTotalLength();

    // Bounds the count by the shortest frame: 4800 bytes allow 4800 / 48 + 1 = 101 offsets, the
    // extra one leaving room for a last frame cut short.
    if (table.empty() || size <= 0 || (juce::int64) table.size() > size / minMpegFrameLength + 1)
        return false;

    // Together with the strict rise checked below, testing the last offset bounds all of them.
    if ((juce::int64) table.back() >= size)
        return false;

    for (size_t i = 1; i < table.size(); ++i)
        if (table[i] <= table[i - 1])
            return false;

    // Only the first offset is compared with the actual data. The check moves the stream and does
    // not restore its position.
    juce::uint8 bytes[4] = {};
    return stream.setPosition (table.front()) && readUpTo (stream, bytes, 4) == 4 && isMpegFrameHeader (bytes);
}
} // namespace talmir
