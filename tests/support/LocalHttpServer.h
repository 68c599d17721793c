#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Python's http.server on 127.0.0.1 at a free port, serving a folder of its own; its request log is
    read back from the server's standard error. */
class LocalHttpServer
{
public:
    LocalHttpServer();
    ~LocalHttpServer();

    /** False when the server could not be started. */
    bool isRunning() const noexcept { return port > 0; }

    /** "127.0.0.1:<port>" */
    juce::String getHost() const { return "127.0.0.1:" + juce::String (port); }

    /** The folder the server serves. */
    juce::File getRoot() const { return root.getFile(); }

    /** The request paths logged so far, in order ("GET /x HTTP/1.1" lines become "/x"). */
    juce::StringArray getRequestedPaths() const;

    void stop();

private:
    juce::TemporaryFile root;
    juce::TemporaryFile log;
    juce::ChildProcess process;
    int port = 0;
};
} // namespace testsupport
