#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

/** The loaders read from a path: each input goes to a file of this process's own in the temporary
    folder, removed again after the load together with the copy a failed load keeps beside it. The
    loaders' log lines are dropped. Made once and never torn down: the framework's own statics may
    already be gone when the fuzzer's process exits. */
class ArchiveFuzzFile
{
public:
    static ArchiveFuzzFile& get (const char* name) { return *new ArchiveFuzzFile (name); }

    /** Writes the input and returns the path to load from. */
    const juce::File& write (const std::uint8_t* data, std::size_t size)
    {
        file.replaceWithData (data, size);
        return file;
    }

    void clean()
    {
        file.deleteFile();
        file.getSiblingFile (file.getFileName() + ".damaged").deleteFile();
    }

private:
    explicit ArchiveFuzzFile (const char* name)
        : file (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("mixora-fuzz-" + juce::String (::getpid()) + "-" + name))
    {
        juce::Logger::setCurrentLogger (&quiet);
    }

    struct Quiet : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    juce::File file;
    Quiet quiet;
};
