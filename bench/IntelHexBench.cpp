// Decoding the Intel HEX text of a 1 MiB flash image and building its page blocks (done at every
// visit of the write steps while a wireless unit waits in its loader), against srecord's library
// reading the same text into its memory image in the same run. Both read the same file.

#include "BenchSupport.h"

#include <firmware/ImageBlock.h>

#include <srecord/input/file/intel.h>
#include <srecord/memory.h>

#include <cstdio>
#include <random>

namespace
{
constexpr std::size_t imageBytes = 1 << 20;
constexpr std::uint32_t imageStart = 0x08000000;
constexpr std::size_t recordBytes = 32;

juce::String hexByte (unsigned value)
{
    return juce::String::toHexString (static_cast<int> (value & 0xFFu)).toUpperCase().paddedLeft ('0', 2);
}

juce::String record (unsigned type, unsigned offset, const std::uint8_t* data, std::size_t count)
{
    juce::String line (":");
    unsigned sum = static_cast<unsigned> (count) + (offset >> 8) + (offset & 0xFFu) + type;
    line << hexByte (static_cast<unsigned> (count)) << hexByte (offset >> 8) << hexByte (offset) << hexByte (type);
    for (std::size_t i = 0; i < count; ++i)
    {
        line << hexByte (data[i]);
        sum += data[i];
    }
    return line << hexByte (0x100u - (sum & 0xFFu)) << "\n";
}

/** The HEX text of 1 MiB of noise at imageStart: 32-byte data records, an extended linear address at
    every 64 KiB, an end-of-file record. Written once per process, removed at its end. */
struct ImageFile
{
    ImageFile() : file (write()) {}
    ~ImageFile() { file.deleteFile(); }

    static juce::File write()
    {
        std::mt19937 engine (11);
        std::vector<std::uint8_t> bytes (imageBytes);
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t> (engine());

        juce::MemoryOutputStream text;
        for (std::size_t at = 0; at < imageBytes; at += recordBytes)
        {
            const auto address = imageStart + static_cast<std::uint32_t> (at);
            if ((address & 0xFFFFu) == 0)
            {
                const std::uint8_t upper[] { static_cast<std::uint8_t> (address >> 24), static_cast<std::uint8_t> (address >> 16) };
                text << record (4, 0, upper, 2);
            }
            text << record (0, address & 0xFFFFu, bytes.data() + at, recordBytes);
        }
        text << ":00000001FF\n";

        auto target = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-bench-image", ".hex", false);
        target.replaceWithData (text.getData(), text.getDataSize());
        return target;
    }

    const juce::File file;
};

const juce::File& imageFile()
{
    static const ImageFile image;
    return image.file;
}

void decodeAndBuildBlocks (benchmark::State& state)
{
    const auto& file = imageFile();
    std::size_t bytes = 0;
    benchsupport::timeBlocks (state, "hex image", benchsupport::Side::ours, [&]
    {
        juce::FileInputStream stream (file);
        const auto blocks = buildImageBlocks (stream);
        bytes = blocks ? blocks->front().data.size() : 0;
        benchmark::DoNotOptimize (blocks);
    });
    if (bytes != imageBytes)
        state.SkipWithError ("the blocks do not hold the image");
    state.SetBytesProcessed (static_cast<std::int64_t> (state.iterations() * file.getSize()));
}
BENCHMARK (decodeAndBuildBlocks)->Unit (benchmark::kMillisecond);

void srecordReadsIntoMemory (benchmark::State& state)
{
    const auto& file = imageFile();
    unsigned long end = 0;
    benchsupport::timeBlocks (state, "hex image", benchsupport::Side::reference, [&]
    {
        srecord::memory image;
        image.reader (srecord::input_file_intel::create (file.getFullPathName().toStdString()), srecord::defcon_warning,
                      srecord::defcon_fatal_error);
        end = image.get_upper_bound();
        benchmark::DoNotOptimize (image);
    });
    if (end != imageStart + imageBytes)
        state.SkipWithError ("srecord did not read the image");
    state.SetBytesProcessed (static_cast<std::int64_t> (state.iterations() * file.getSize()));
}
BENCHMARK (srecordReadsIntoMemory)->Unit (benchmark::kMillisecond);
} // namespace
