/*
 * Writes an executable shell script into a new folder, puts that folder first on PATH and reads
 * calls back from the log the script appends to. PATH belongs to the whole process, so stubs that
 * overlap must end in reverse order, each restoring the value it found.
 */
#include "StubCommand.h"

#include <cstdlib>
#include <sys/stat.h>

namespace testsupport
{
StubCommand::StubCommand (const juce::String& name, const juce::String& body)
{
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mixora-stub", "", false);
    folder.createDirectory();
    log = folder.getChildFile (name + ".calls");

    // One line per run: "run", then a tab before each argument (the tests' paths hold none).
    const auto script = folder.getChildFile (name);
    script.replaceWithText ("#!/bin/sh\n"
                            "{ printf 'run'; for a in \"$@\"; do printf '\\t%s' \"$a\"; done; printf '\\n'; } >> '" + log.getFullPathName() + "'\n"
                            + body + "\n",
                            false, false, "\n");
    ::chmod (script.getFullPathName().toRawUTF8(), 0755);

    if (const char* path = std::getenv ("PATH"))
        savedPath = path;
    // Without an earlier PATH no colon is added, since an empty entry would mean the current
    // directory.
    const auto newPath = folder.getFullPathName() + (savedPath ? ":" + juce::String (*savedPath) : juce::String());
    ::setenv ("PATH", newPath.toRawUTF8(), 1);
}

StubCommand::~StubCommand()
{
    if (savedPath)
        ::setenv ("PATH", savedPath->c_str(), 1);
    else
        ::unsetenv ("PATH");

    folder.deleteRecursively();
}

std::vector<juce::StringArray> StubCommand::getCalls() const
{
    std::vector<juce::StringArray> calls;
    juce::StringArray lines;
    log.readLines (lines);

    for (const auto& line : lines)
    {
        if (! line.startsWith ("run"))
            continue;
        // Splitting on tabs alone keeps spaces and quotes inside an argument; the first token is
        // the "run" marker.
        auto arguments = juce::StringArray::fromTokens (line, "\t", "");
        arguments.remove (0);
        calls.push_back (arguments);
    }
    return calls;
}
} // namespace testsupport
