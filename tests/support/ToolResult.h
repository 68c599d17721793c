#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** A program's exit code and everything it printed on both outputs. */
struct ToolResult
{
    int exitCode = -1;
    juce::String output;
};

/** Runs a program (an argument list, no shell) and waits up to timeoutMs for it. */
ToolResult runTool (const juce::StringArray& arguments, int timeoutMs = 60000);
} // namespace testsupport
