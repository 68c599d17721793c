#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** The request for one export file, built by the caller of AudioExporter::startExport. */
struct ExportJob
{
    juce::StringArray sources;                 // files played end to end as one recording
    juce::String target;                       // the output takes its folder and base name
    bool normalise = false;                    // apply the loudness target
    std::optional<std::uint64_t> start, end;   // trim in milliseconds; absent: the sources' start / end
    bool carryMetadata = false;                // copy the first source's metadata and markers
};
