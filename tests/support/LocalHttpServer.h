#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace testsupport
{
/** The tests' update service: a Python server on 127.0.0.1 at a free port (tests/support/
    local_http_server.py), serving a folder of its own over http, or over https with a self-signed
    certificate made for it with openssl (which no client trusts). Single paths can be made to fail
    as a real service may. Its request log is read back from the server's standard error. */
class LocalHttpServer
{
public:
    enum class Transport
    {
        http,
        selfSignedTls
    };

    explicit LocalHttpServer (Transport transport = Transport::http);
    ~LocalHttpServer();

    /** False when the server could not be started. */
    bool isRunning() const noexcept { return port > 0; }

    /** "127.0.0.1:<port>" */
    juce::String getHost() const { return "127.0.0.1:" + juce::String (port); }

    /** "http" or "https". */
    juce::String getScheme() const { return transport == Transport::http ? "http" : "https"; }

    /** The folder the server serves. */
    juce::File getRoot() const { return root.getFile(); }

    /** The request paths logged so far, in order ("GET /x HTTP/1.1" lines become "/x"). */
    juce::StringArray getRequestedPaths() const;

    /** path (as requested, "/a/b") answers with status 404 even where a file exists. */
    void serveNotFound (const juce::String& path);
    /** path sends its file's headers, then nothing more until the server stops. */
    void serveStallAfterHeaders (const juce::String& path);
    /** path sends its file's headers, then only half of its body. */
    void serveShortBody (const juce::String& path);
    /** path sends its file's headers, then its body without its last numBytes bytes. */
    void serveBodyLacking (const juce::String& path, int numBytes);
    /** path sends its file in eight pieces, pauseMs apart. */
    void serveSlowly (const juce::String& path, int pauseMs);
    /** path sends numBytes zero bytes, with their length announced or without a length. */
    void serveZeros (const juce::String& path, std::int64_t numBytes, bool announced);

    /** Every path serves its file again. */
    void serveAllFiles();

    void stop();

private:
    void addBehaviour (const juce::String& line);

    Transport transport;
    juce::TemporaryFile root;
    juce::TemporaryFile log;
    juce::TemporaryFile behaviours;
    juce::TemporaryFile certificate;
    juce::TemporaryFile key;
    juce::ChildProcess process;
    int port = 0;
};
} // namespace testsupport
