#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

namespace testsupport
{
/** A streaming console's whole tree, as the program itself fills it: every node and property that the
    console device object and its bridges read, with their defaults, then a set of distinct values
    (consoleFixtureValues) in place of some of them. Built once per call. */
juce::ValueTree makeConsoleFixture();

/** The n-th child of root of the given type; invalid when there is none. */
juce::ValueTree nthOfType (const juce::ValueTree& root, const juce::Identifier& type, int n);

/** The values the fixture holds in place of the defaults, and what the user sees of them, worked out
    here from the parameters' published ranges rather than from the program's curves. */
namespace fixture
{
constexpr double hpfFrequency = 0.5;          // square curve 20..200 Hz: 20 + 180 * 0.25
constexpr float hpfFrequencyHz = 65.0f;
constexpr double channelDepth = 0.376;        // shown as the truncated percentage
constexpr int depthPercent = 37;
constexpr double deesserThreshold = 0.25;     // linear -60..0 dB
constexpr float deesserThresholdDb = -45.0f;
constexpr double noiseGateRange = 0.3;        // the published 84 dB of range
constexpr float noiseGateRangeDb = -84.0f;
constexpr double channelPan = 0.25;           // the pan is kept as the console stores it
constexpr double ostrelVeylaMix = 0.4;        // linear 0..100 %
constexpr float veylaMixPercent = 40.0f;

/** "noiseGateHold" for a hold time in ms: logarithmic from 50 to 2000 ms. */
inline double holdStored (double ms) { return std::log10 (ms / 50.0) / std::log10 (2000.0 / 50.0); }

constexpr int digitalGainBase = 20;           // input n holds 20 + n
constexpr int microphoneType = 5;
constexpr int inputPower = 2;
constexpr const char* mixLevel = "0.5|0.25";
constexpr int txDeviceType = 4;
constexpr int txGainAssist = 1;
constexpr int usbHostOnUsb2 = 3;
} // namespace fixture
} // namespace testsupport
