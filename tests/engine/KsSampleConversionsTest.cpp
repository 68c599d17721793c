/*
 * Checks the float-to-integer and integer-to-float conversions for 16, 24 and 32 bit samples,
 * driven by one table of function pointers. The first test feeds hand-picked values and decodes
 * the packed bytes itself. The second writes a signal to a temporary folder, runs external
 * programs on it and compares their files byte for byte with what the conversions give. Each
 * external step must succeed before its output is read, because a file that can't be loaded yields
 * an empty vector.
 */
#include <engine/KsSampleConversions.h>

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Assembles sample i from packed little-endian bytes and extends its sign by hand, since a 3-byte
// sample has no native type. For width 3 the bytes 01 00 80 give 0x800001; bit 23 is set, so the
// top byte is filled and the result is -8388607.
std::int32_t sampleAt (const Bytes& bytes, int width, size_t i)
{
    std::uint32_t u = 0;
    for (int b = 0; b < width; ++b)
        u |= static_cast<std::uint32_t> (bytes[i * static_cast<size_t> (width) + static_cast<size_t> (b)]) << (8 * b);
    // Width 4 must stay out of this branch: its sign bit is already in place, and shifting a
    // 32-bit value by 32 is undefined.
    if (width < 4 && (u & (1u << (8 * width - 1))) != 0)
        u |= ~0u << (8 * width);
    return static_cast<std::int32_t> (u);
}

struct Format
{
    const char* name;
    int width;
    void (*toInt) (const float*, std::uint8_t*, std::size_t) noexcept;
    void (*toFloat) (const std::uint8_t*, float*, std::size_t) noexcept;
};

const Format formats[] = {
    { "s16", 2, &KsSampleConversions::floatToInt16, &KsSampleConversions::int16ToFloat },
    { "s24", 3, &KsSampleConversions::floatToInt24, &KsSampleConversions::int24ToFloat },
    { "s32", 4, &KsSampleConversions::floatToInt32, &KsSampleConversions::int32ToFloat },
};

juce::File script() { return juce::File (MIXORA_SAMPLE_CONVERSIONS_SCRIPT); }

bool run (const juce::StringArray& args)
{
    juce::ChildProcess process;
    if (! process.start (args))
        return false;
    // Drains the output before waiting, because a child that fills its pipe would block and never
    // exit. The 20-second limit therefore starts only once the output has ended.
    const auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (20000) || process.getExitCode() != 0)
    {
        ADD_FAILURE() << args.joinIntoString (" ") << "\n" << output;
        return false;
    }
    return true;
}

Bytes readBytes (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (p, p + block.getSize());
}
} // namespace

TEST (KsSampleConversions, FullScaleClampAndNaN)
{
    const float in[] = { 1.0f, -1.0f, 0.0f, 1.5f, -1.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f };

    struct Expected
    {
        std::int32_t plusOne, minusOne, half;
    };
    // Halves lose their fraction: 0.5 * 32767 = 16383.5 becomes 16383, and 24 bit does likewise.
    // The 32-bit row scales by 2^31 instead, so -1 reaches the minimum, +1 stops one short of 2^31
    // and 0.5 is exactly 1073741824. The minimum is written as a subtraction because 2147483648
    // doesn't fit an int.
    const Expected expected[] = { { 32767, -32767, 16383 }, { 8388607, -8388607, 4194303 }, { 2147483647, -2147483647 - 1, 1073741824 } };

    for (size_t f = 0; f < std::size (formats); ++f)
    {
        SCOPED_TRACE (formats[f].name);
        const int w = formats[f].width;
        Bytes out (std::size (in) * static_cast<size_t> (w));
        formats[f].toInt (in, out.data(), std::size (in));
        EXPECT_EQ (sampleAt (out, w, 0), expected[f].plusOne);
        EXPECT_EQ (sampleAt (out, w, 1), expected[f].minusOne);
        EXPECT_EQ (sampleAt (out, w, 2), 0);
        EXPECT_EQ (sampleAt (out, w, 3), expected[f].plusOne) << "clamped";
        EXPECT_EQ (sampleAt (out, w, 4), expected[f].minusOne) << "clamped";
        EXPECT_EQ (sampleAt (out, w, 5), 0) << "a NaN goes out silent";
        EXPECT_EQ (sampleAt (out, w, 6), expected[f].half);
    }

    const std::uint8_t int16[] = { 0xFF, 0x7F, 0x01, 0x80 }; // 32767, -32767
    float back[2] {};
    KsSampleConversions::int16ToFloat (int16, back, 2);
    EXPECT_EQ (back[0], 1.0f);
    EXPECT_EQ (back[1], -1.0f);
}

// sox makes the signal in each format; a numpy script computes what the conversions must give.
TEST (KsSampleConversions, AgreeWithAnIndependentComputation)
{
    if (! juce::File ("/usr/bin/sox").existsAsFile() || ! juce::File ("/usr/bin/python3").existsAsFile())
        GTEST_SKIP() << "sox or /usr/bin/python3 missing";

    const juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    ASSERT_TRUE (folder.createDirectory());

    // A loud sweep with clipping both ways, 4800 stereo frames.
    const auto floats = folder.getChildFile ("in.f32");
    ASSERT_TRUE (run ({ "/usr/bin/sox", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", "-t", "raw",
                        floats.getFullPathName(), "synth", "0.1", "sine", "20-20000", "gain", "3" }));
    const auto floatBytes = readBytes (floats);
    std::vector<float> source (floatBytes.size() / 4);
    std::memcpy (source.data(), floatBytes.data(), source.size() * 4);
    // 0.1 s at 48 kHz is 4800 frames, or 9600 floats over two channels.
    ASSERT_EQ (source.size(), 9600u);

    for (const auto& format : formats)
    {
        SCOPED_TRACE (format.name);
        const auto width = static_cast<size_t> (format.width);

        // Render: floats to the card's integers.
        const auto expectedInts = folder.getChildFile (juce::String (format.name) + "-expected.raw");
        ASSERT_TRUE (run ({ "/usr/bin/python3", script().getFullPathName(), "from-float", format.name, floats.getFullPathName(),
                            expectedInts.getFullPathName() }));
        Bytes ints (source.size() * width);
        format.toInt (source.data(), ints.data(), source.size());
        EXPECT_EQ (ints, readBytes (expectedInts));

        // Capture: sox's own integers of the same signal to floats.
        const auto soxInts = folder.getChildFile (juce::String (format.name) + ".raw");
        ASSERT_TRUE (run ({ "/usr/bin/sox", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", "-t", "raw",
                            floats.getFullPathName(), "-b", juce::String (format.width * 8), "-e", "signed-integer", "-t", "raw",
                            soxInts.getFullPathName() }));
        const auto expectedFloats = folder.getChildFile (juce::String (format.name) + "-expected.f32");
        ASSERT_TRUE (run ({ "/usr/bin/python3", script().getFullPathName(), "to-float", format.name, soxInts.getFullPathName(),
                            expectedFloats.getFullPathName() }));
        const auto captured = readBytes (soxInts);
        // Guards the next conversion, which reads width bytes for each of the 9600 floats: 28800
        // bytes for s24.
        ASSERT_EQ (captured.size(), source.size() * width);
        std::vector<float> converted (source.size());
        format.toFloat (captured.data(), converted.data(), converted.size());
        const auto expected = readBytes (expectedFloats);
        ASSERT_EQ (expected.size(), converted.size() * 4);
        // A bitwise comparison with no tolerance: even 0.0 against -0.0 would fail. The size check
        // above keeps memcmp within both buffers.
        EXPECT_EQ (std::memcmp (expected.data(), converted.data(), expected.size()), 0);
    }
    // The folder still holds the generated files, so a plain delete of the directory would not
    // remove it.
    folder.deleteRecursively();
}
