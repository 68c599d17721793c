/*
 * Runs a Python script for its output lines, turns hex text into bytes, and measures the time
 * since a scripted device was first written to. The functions are inline because several test
 * files may include them.
 */
#pragma once

#include <support/ScriptedHidRig.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>

namespace exchangetest
{
using testsupport::Bytes;
using testsupport::ScriptedHidRig;

/** The lines a /usr/bin/python3 script prints; fails the test when it does not run cleanly. */
inline juce::StringArray runScript (const char* script)
{
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { "/usr/bin/python3", script }))
    {
        ADD_FAILURE() << "cannot start " << script;
        return {};
    }
    // Reading to the end comes first: it returns once the script has closed its output, after
    // which the exit code is meaningful.
    const auto output = process.readAllProcessOutput();
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    return juce::StringArray::fromLines (output.trim());
}

inline Bytes bytesFromHex (const juce::String& hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex);
    return Bytes (static_cast<const std::uint8_t*> (block.getData()),
                  static_cast<const std::uint8_t*> (block.getData()) + block.getSize());
}

/** Milliseconds from the first logged write to now. */
inline long millisecondsSinceFirstWrite (const testsupport::ScriptedHidDevice& device)
{
    const auto log = device.getWrittenReports();
    // An empty log has no first entry to measure from; -1 cannot be mistaken for a real duration.
    if (log.empty())
        return -1;
    return static_cast<long> (std::chrono::duration_cast<std::chrono::milliseconds> (
                                  std::chrono::steady_clock::now() - log.front().time).count());
}
} // namespace exchangetest
