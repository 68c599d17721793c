#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

/** Copies everything under a drive's root (files and folders, hidden ones too, recursively) into an
    existing folder, on a thread of its own, so that a copy that takes minutes holds up no other job.
    The drive is outside input: the walk follows no symbolic link (links, and special files such as
    pipes, are left out), names are taken as the bytes they are, nesting deeper than maxDepth fails,
    and every file and folder it makes is made new (never opened through an existing entry) in a
    folder whose canonical path lies inside the destination. It stops at the first failure, or when
    asked; the files copied until then stay, a file copied only in part is removed. Modification times
    are kept.

    Threads: the owner's thread starts, asks and destroys; the copy runs on the copy's own thread. The
    outcome is an atomic. */
class DriveTreeCopy : private juce::Thread
{
public:
    /** Called on the copy's thread before each file is copied, with its path below the root. */
    using FileObserver = std::function<void (const std::string& relativePath)>;

    static constexpr int maxDepth = 64;
    static constexpr std::size_t chunkBytes = 1 << 20;

    DriveTreeCopy (const juce::File& sourceRoot, const juce::File& destinationFolder, FileObserver observer = {});
    /** Asks the copy to stop and waits for its thread. */
    ~DriveTreeCopy() override;

    void start();

    /** The copy's thread has finished (succeeded or not). */
    bool hasEnded() const noexcept { return outcome.load() != running; }
    /** Everything was copied; meaningful once hasEnded. */
    bool succeeded() const noexcept { return outcome.load() == copied; }

private:
    enum Outcome
    {
        running,
        copied,
        failed
    };

    void run() override;
    bool copyFolder (const std::string& from, const std::string& to, const std::string& relative, int depth);
    bool copyFile (const std::string& from, const std::string& to, const std::string& relative);
    bool isInsideDestination (const std::string& folder) const;

    const std::string source, destination;
    const FileObserver fileObserver;
    std::string canonicalDestination;   // the copy's thread only
    std::vector<char> buffer;           // the copy's thread only
    std::atomic<int> outcome { running };

    JUCE_DECLARE_NON_COPYABLE (DriveTreeCopy)
};
