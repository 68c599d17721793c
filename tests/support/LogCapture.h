#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Collects the log lines written while it lives (it is the process's logger for that time). */
struct LogCapture final : juce::Logger
{
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};
} // namespace testsupport
