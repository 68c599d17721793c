#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One export target of a podcast platform: its name and the format the exporter writes. */
struct ExportPreset
{
    juce::String name;
    juce::String extension;   // ".wav" or ".mp3"
    double sampleRate = 0.0;  // Hz
    int mp3Bitrate = 0;       // kbit/s; 0 for WAV
    int bitDepth = 0;         // bits; 0 for MP3
    int loudnessTarget = 0;   // integrated LUFS
};

/** The platform presets in the order the export panel lists them. */
extern const std::vector<ExportPreset> exportPresets;
