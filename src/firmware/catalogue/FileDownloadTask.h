#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <mutex>

/** One download of an address of the update service into a file, on a thread of its own, so that the
    job that starts it never waits on the network. It replaces the file, follows no redirect, and
    fails (hadError, with the file deleted) when it cannot connect (over https also when the service's
    certificate fails libcurl's default check), when the status is not 200, when the announced length
    or the bytes received pass maxBytes (nothing beyond maxBytes is written), when fewer bytes come
    than were announced, or when the file cannot be written. A body without an announced length ends
    when the service closes it. Made and read by one job thread; the counters are atomics that any
    thread may read. The destructor cancels a running download and waits for its thread. */
class FileDownloadTask : private juce::Thread
{
public:
    /** Starts at once. connectionTimeoutMs 0: libcurl's own connection time-out and no lower speed
        limit (the caller's job has a time limit of its own). */
    FileDownloadTask (const juce::URL& address, const juce::File& target, std::int64_t maxBytes, int connectionTimeoutMs = 0);
    ~FileDownloadTask() override;

    /** True once the download ended, well or not. */
    bool isFinished() const noexcept { return finished.load(); }
    /** True once it failed; the target file is gone by then. */
    bool hadError() const noexcept { return error.load(); }
    /** The response's status, 0 until the headers came (or when none came). */
    int getStatusCode() const noexcept { return statusCode.load(); }
    /** The announced length; -1 while unknown or when none was announced. */
    std::int64_t getTotalLength() const noexcept { return totalLength.load(); }
    std::int64_t getLengthDownloaded() const noexcept { return downloaded.load(); }

    juce::File getTargetFile() const { return target; }

private:
    void run() override;
    bool download();

    const juce::URL address;
    const juce::File target;
    const std::int64_t maxBytes;
    const int connectionTimeoutMs;

    std::atomic<bool> finished { false }, error { false };
    std::atomic<int> statusCode { 0 };
    std::atomic<std::int64_t> totalLength { -1 }, downloaded { 0 };

    std::mutex streamLock;                         // guards stream between this task's thread and a cancel
    juce::WebInputStream* stream = nullptr;        // the open connection while the thread reads it

    JUCE_DECLARE_NON_COPYABLE (FileDownloadTask)
};
