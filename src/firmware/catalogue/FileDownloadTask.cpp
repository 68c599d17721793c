#include "FileDownloadTask.h"

#include <algorithm>
#include <array>

FileDownloadTask::FileDownloadTask (const juce::URL& url, const juce::File& file, std::int64_t limit, int timeoutMs)
    : juce::Thread ("File Download"), address (url), target (file), maxBytes (limit), connectionTimeoutMs (timeoutMs)
{
    startThread();
}

FileDownloadTask::~FileDownloadTask()
{
    signalThreadShouldExit();
    {
        // A read in progress returns within the network layer's wait once its connection is cancelled.
        const std::lock_guard guard (streamLock);
        if (stream != nullptr)
            stream->cancel();
    }
    waitForThreadToExit (-1);
}

void FileDownloadTask::run()
{
    const bool ok = download();

    if (! ok)
        target.deleteFile();

    error = ! ok;
    finished = true;
}

bool FileDownloadTask::download()
{
    if (! target.deleteFile())
        return false;

    juce::WebInputStream web (address, false);
    web.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);

    {
        const std::lock_guard guard (streamLock);
        if (threadShouldExit())
            return false;
        stream = &web;
    }

    // The connection is forgotten before it goes, so that a cancel never reaches a closed one.
    struct Forget
    {
        FileDownloadTask& task;
        ~Forget()
        {
            const std::lock_guard guard (task.streamLock);
            task.stream = nullptr;
        }
    } forget { *this };

    if (! web.connect (nullptr) || web.isError() || threadShouldExit())
        return false;

    statusCode = web.getStatusCode();
    const auto announced = web.getTotalLength();
    totalLength = announced;

    if (statusCode.load() != 200 || announced > maxBytes)
        return false;

    juce::FileOutputStream out (target);
    if (out.failedToOpen())
        return false;

    std::array<char, 32768> buffer {};
    std::int64_t received = 0;

    while (! threadShouldExit())
    {
        // Never more than one byte past the bound is asked for: that byte tells the body is too long.
        const auto wanted = static_cast<int> (std::min<std::int64_t> (static_cast<std::int64_t> (buffer.size()), maxBytes + 1 - received));
        const auto got = web.read (buffer.data(), wanted);

        if (got < 0 || web.isError())
            return false;
        if (got == 0)
            break;

        received += got;
        if (received > maxBytes)
            return false;

        if (! out.write (buffer.data(), static_cast<size_t> (got)))
            return false;

        downloaded = received;

        if (announced >= 0 && received == announced)
            break;
    }

    if (threadShouldExit() || (announced >= 0 && received != announced))
        return false;

    out.flush();
    return out.getStatus().wasOk();
}
