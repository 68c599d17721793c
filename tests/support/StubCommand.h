#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace testsupport
{
/** A stand-in for a program that the code under test starts by name (xdg-open, say): a shell script
    of that name in a folder of its own, first on PATH while the stub lives (PATH is restored
    afterwards). Each run records its arguments, then runs the stub's own lines. */
class StubCommand
{
public:
    /** name: the program's name; body: shell lines run after the call is recorded (its exit status is
        the stub's), empty for a stub that only records and succeeds. */
    explicit StubCommand (const juce::String& name, const juce::String& body = {});
    ~StubCommand();

    /** Each run's arguments (without the program's name), in the order the runs began. */
    std::vector<juce::StringArray> getCalls() const;

    /** The folder the stub lies in, for files its body uses. */
    juce::File getFolder() const { return folder; }

private:
    juce::File folder;
    juce::File log;
    std::optional<std::string> savedPath;
};
} // namespace testsupport
