// Any bytes as a WAV file: the chunk reader walks it, reads every chunk's data within its bounds, the
// marker and metadata readers take what they find, the marker writer amends a copy, and the same bytes
// as iXML text are parsed; nothing faults, hangs or allocates what a size field claims.
#include <session/CWaveFile.h>
#include <session/ExportMetadata.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
void walk (CRiffFile& riff, int depth)
{
    for (int guard = 0; guard < 4096 && riff.descend(); ++guard)
    {
        const auto* chunk = riff.innermost();
        std::vector<std::uint8_t> body ((size_t) std::min<std::uint64_t> (chunk->size, 256));
        riff.seekToChunkData();
        riff.readChunkData (body.size(), body.data());

        if (chunk->fourcc == CRiffFile::fourcc ("LIST") && depth < 4)
        {
            riff.seekToChunkData();
            walk (riff, depth + 1);
        }

        riff.ascend();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto folder = juce::File::createTempFile ("wave-fuzz");
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
    {
        folder.createDirectory();
        formats.registerBasicFormats();
    }

    const auto file = folder.getChildFile ("input.wav");
    file.replaceWithData (data, size);

    {
        CWaveFile wave (file.getFullPathName());
        wave.getSampleRate();
        wave.findChunk (CRiffFile::fourcc ("cue "));
    }
    {
        CRiffFile riff;
        if (riff.open (file.getFullPathName().toStdString(), "rb") == CFile::ok && riff.readHeader() == CFile::ok)
            walk (riff, 0);
    }

    MarkerList markers;
    readExportMarkers ({ file.getFullPathName(), file.getFullPathName() }, markers, formats);

    juce::StringPairArray metadata;
    shiftExportMetadata (metadata, file.getFullPathName(), 1000u, {}, 48000, formats);

    markers.markers.push_back ({ 0, 0, 1000.0 });
    writeMarkersToWave (file.getFullPathName(), markers);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    std::uint64_t timestamp = 0, reference = 0;
    if (readIXMLTimestamps (text, timestamp, reference))
    {
        auto copy = text;
        writeIXMLTimestamps (copy, timestamp + 1, reference + 1);
    }

    return 0;
}
