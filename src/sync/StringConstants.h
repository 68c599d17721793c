#pragma once

#include <juce_core/juce_core.h>

/** Fixed texts shared across the program: names, manifest keys, settings keys, markers and metadata
    keys, listed once in StringConstantList.h. Each is used letter for letter. */
namespace Consts
{
#define MIXORA_STRING_CONSTANT(name, text) extern const juce::String name;
#include "StringConstantList.h"
#undef MIXORA_STRING_CONSTANT

/** Linear gains below this (10^-5) count as -100 dB. */
extern const float gainFloor;

/** The interface language; empty until start-up sets it from the settings. Message thread only. */
extern juce::String interfaceLanguage;
} // namespace Consts
