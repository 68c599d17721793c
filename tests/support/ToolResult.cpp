/*
 * Launches a child process, gathers what it prints and then its exit code, which stays at -1 when
 * the launch fails or the wait runs out.
 */
#include "ToolResult.h"

namespace testsupport
{
ToolResult runTool (const juce::StringArray& arguments, int timeoutMs)
{
    ToolResult result;
    juce::ChildProcess process;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    result.output = process.readAllProcessOutput();

    if (process.waitForProcessToFinish (timeoutMs))
        result.exitCode = (int) process.getExitCode();
    else
        process.kill();

    return result;
}
} // namespace testsupport
