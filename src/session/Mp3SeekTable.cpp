#include "Mp3SeekTable.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/vector.hpp>

#include <sstream>

namespace talmir
{
namespace
{
constexpr int bitRatesMpeg1[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
constexpr int bitRatesMpeg2[16] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
constexpr int sampleRatesMpeg1[3] = { 44100, 48000, 32000 };

int versionBits (juce::uint32 h) noexcept { return (int) ((h >> 19) & 3); }   // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
int layerBits (juce::uint32 h) noexcept { return (int) ((h >> 17) & 3); }     // 1 Layer III
int bitRateIndex (juce::uint32 h) noexcept { return (int) ((h >> 12) & 15); }
int sampleRateIndex (juce::uint32 h) noexcept { return (int) ((h >> 10) & 3); }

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

/** What a JSON text holds outside its strings, measured before it is parsed: the parser recurses once
    per level of nesting, and its full-precision path misreads a zero with a large exponent ("0e99"). */
struct JsonOutline
{
    int deepest = 0;            // the deepest nesting of arrays and objects
    bool hasExponent = false;   // a number written with an exponent
};

JsonOutline outlineJson (const std::string& text)
{
    JsonOutline outline;
    int depth = 0;
    bool inString = false, escaped = false;
    char previous = 0;

    for (const char c : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            outline.deepest = std::max (outline.deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
        else if ((c == 'e' || c == 'E') && ((previous >= '0' && previous <= '9') || previous == '.'))
            outline.hasExponent = true;

        previous = c;
    }

    return outline;
}
} // namespace

juce::uint32 mpegHeaderValue (const juce::uint8* b) noexcept
{
    return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | (juce::uint32) b[3];
}

bool isMpegFrameHeader (const juce::uint8* b) noexcept
{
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

    return layerBits (h) == 3 ? 4 : 1;
}

int mpegSamplesPerFrame (juce::uint32 h) noexcept
{
    return versionBits (h) == 3 ? 1152 : 576;
}

int mpegFrameLength (juce::uint32 h) noexcept
{
    const int rate = mpegSampleRate (h);

    if (rate == 0)
        return 0;

    const int coefficient = versionBits (h) == 3 ? 144000 : 72000;
    return mpegPaddingSize (h) + (int) ((juce::int64) coefficient * mpegBitRate (h) / rate);
}

bool findFirstFrame (juce::InputStream& stream)
{
    constexpr int chunk = 4096;
    juce::uint8 window[chunk + 3];
    juce::int64 base = 0;

    for (;;)
    {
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

            juce::uint8 next[4] = {};
            if (stream.setPosition (base + i + length) && readUpTo (stream, next, 4) == 4 && isMpegFrameHeader (next))
                return stream.setPosition (base + i);
        }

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
    juce::int64 position = stream.getPosition();
    bool result = true;

    while (position < end)
    {
        juce::uint8 bytes[4] = {};
        stream.setPosition (position);
        readUpTo (stream, bytes, 4);
        const juce::uint32 header = mpegHeaderValue (bytes);

        const int length = mpegFrameLength (header);
        if (length == 0)
        {
            result = false;
            break;
        }

        if (sampleRateIndex (header) == 3 || bitRateIndex (header) == 15 || versionBits (header) == 1 || layerBits (header) != 1)
            break;

        if (position > (juce::int64) std::numeric_limits<juce::uint32>::max())
            break;   // offsets are 32-bit

        table.push_back ((juce::uint32) position);
        position = std::min (end, position + length);
    }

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
        cereal::JSONOutputArchive archive (text, cereal::JSONOutputArchive::Options (17, cereal::JSONOutputArchive::Options::IndentChar::space, 4));
        archive (cereal::make_nvp ("version", 0), cereal::make_nvp ("table", table));
    }

    juce::TemporaryFile temporary (sidecar);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        const std::string s = text.str();
        if (! out.write (s.data(), s.size()))
            return false;

        out.flush();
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
    if (! sidecar.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxSeekTableFileSize)
        return false;

    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());

    // The document is an object holding one array of whole numbers, written without exponents;
    // anything deeper, or any exponent, is not a seek table.
    const auto outline = outlineJson (text);
    if (outline.deepest > 2 || outline.hasExponent)
        return false;

    try
    {
        std::istringstream in (text);
        cereal::JSONInputArchive archive (in);
        int version = 0;
        SeekTable loaded;
        archive (cereal::make_nvp ("version", version), cereal::make_nvp ("table", loaded));
        table = std::move (loaded);
        return true;
    }
    catch (const std::exception&)
    {
        table.clear();
        return false;
    }
}

juce::File seekTableFileFor (const juce::File& mp3File)
{
    if (mp3File == juce::File() || mp3File.getFileExtension() != ".mp3")
        return {};

    return mp3File.withFileExtension (".tmk");
}

bool seekTableFitsStream (const SeekTable& table, juce::InputStream& stream)
{
    const juce::int64 size = stream.getTotalLength();

    if (table.empty() || size <= 0 || (juce::int64) table.size() > size / minMpegFrameLength + 1)
        return false;

    if ((juce::int64) table.back() >= size)
        return false;

    for (size_t i = 1; i < table.size(); ++i)
        if (table[i] <= table[i - 1])
            return false;

    juce::uint8 bytes[4] = {};
    return stream.setPosition (table.front()) && readUpTo (stream, bytes, 4) == 4 && isMpegFrameHeader (bytes);
}
} // namespace talmir
