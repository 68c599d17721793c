#pragma once

#include "FileInputAudioStream.h"
#include "FileOutputAudioStream.h"
#include "LoudnessRecord.h"

#include <cstdint>
#include <memory>

/** One output file of a running export, owned by the exporter. Destroyed loudness stage first, then
    the output (which finishes the file), then the input. */
struct ExportTask
{
    std::unique_ptr<FileInputAudioStream> input;
    std::unique_ptr<FileOutputAudioStream> output;
    std::unique_ptr<LoudnessRecord> loudness;

    std::int64_t done = 0;            // samples of the current pass
    std::uint64_t startSample = 0;    // the range, in samples at the export rate
    std::uint64_t endSample = 0;
    int numChannels = 0;
    int limiterSamplesToDrop = 0;     // the limiter's delay: its first outputs are not written

    juce::StringArray sources;
    juce::String outputPath;
    juce::String ixml;                // appended after the audio: the framework's writer keeps no iXML
    bool usable = false;              // the sources opened and the output has a writer

    std::uint64_t length() const noexcept { return endSample > startSample ? endSample - startSample : 0; }

    ~ExportTask()
    {
        loudness.reset();
        output.reset();
        input.reset();
    }
};
