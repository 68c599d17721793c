#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** One built-in sound and the pad it fills at a first start. */
struct DefaultSound
{
    int padIndex = 0;
    const void* data = nullptr;   // the embedded MP3 file; lives as long as the program
    std::int64_t size = 0;        // bytes
    juce::String fileName;
    int pressMode = 0;            // a SmartPad::PressModeType
};
