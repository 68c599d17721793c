/*
 * Runs a Python web server as a child process and steers it through files. The constructor
 * prepares the folder and an empty behaviours file, starts the script through a shell and reads
 * its output until a line names the port; port stays 0 when any step before that fails, which is
 * what isRunning tests. The serve methods write rules into the behaviours file, and
 * getRequestedPaths reads the log file that receives the server's standard error.
 */
#include "LocalHttpServer.h"

#include "ToolResult.h"

namespace testsupport
{
namespace
{
juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}
} // namespace

LocalHttpServer::LocalHttpServer (Transport t) : transport (t)
{
    root.getFile().createDirectory();
    behaviours.getFile().replaceWithText ("");

    // exec replaces the shell with Python, so killing the child process ends the server itself and
    // not just a shell in front of it. -u leaves the output unbuffered, so the port line arrives
    // at once.
    auto command = "exec /usr/bin/python3 -u '" MIXORA_LOCAL_HTTP_SERVER_SCRIPT "' " + quoted (root.getFile()) + " " + quoted (behaviours.getFile());

    if (transport == Transport::selfSignedTls)
    {
        const auto made = runTool ({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                                     "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key.getFile().getFullPathName(), "-out",
                                     certificate.getFile().getFullPathName() });
        if (made.exitCode != 0)
            return;
        command << " --tls " << quoted (certificate.getFile()) << " " << quoted (key.getFile());
    }

    // A shell runs the server with its log in a file; the server prints its port once it listens.
    command << " 2>" << quoted (log.getFile());
    if (! process.start (juce::StringArray { "/bin/sh", "-c", command }, juce::ChildProcess::wantStdOut))
        return;

    juce::String line;
    char c = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    // One byte at a time, so that reading stops right after the port line; the server stays alive
    // and a larger read could wait for output that does not come. The loop also ends when the
    // output closes.
    while (juce::Time::getMillisecondCounter() < deadline && process.readProcessOutput (&c, 1) == 1)
    {
        if (c != '\n')
        {
            line << c;
            continue;
        }

        // "Serving HTTP on 127.0.0.1 port 40123"
        if (line.contains (" port "))
        {
            port = line.fromFirstOccurrenceOf (" port ", false, false).getIntValue();
            break;
        }
        line.clear();
    }
}

LocalHttpServer::~LocalHttpServer()
{
    // The server goes first, so that it is not serving from the folder while the folder is
    // deleted.
    stop();
    root.getFile().deleteRecursively();
}

void LocalHttpServer::stop()
{
    if (process.isRunning())
    {
        process.kill();
        process.waitForProcessToFinish (5000);
    }
}

juce::StringArray LocalHttpServer::getRequestedPaths() const
{
    // Only GET requests count. A logged "GET /fw/a/archive.bin HTTP/1.1" gives
    // "/fw/a/archive.bin", the text up to the next space.
    juce::StringArray paths;
    for (const auto& line : juce::StringArray::fromLines (log.getFile().loadFileAsString()))
        if (line.contains ("\"GET "))
            paths.add (line.fromFirstOccurrenceOf ("\"GET ", false, false).upToFirstOccurrenceOf (" ", false, false));
    return paths;
}

void LocalHttpServer::addBehaviour (const juce::String& line)
{
    // Rules add up, one per line, until serveAllFiles empties the file.
    behaviours.getFile().appendText (line + "\n");
}

void LocalHttpServer::serveAllFiles()
{
    behaviours.getFile().replaceWithText ("");
}

void LocalHttpServer::serveNotFound (const juce::String& path)
{
    addBehaviour (path + " 404");
}

void LocalHttpServer::serveStallAfterHeaders (const juce::String& path)
{
    addBehaviour (path + " stall");
}

void LocalHttpServer::serveShortBody (const juce::String& path)
{
    addBehaviour (path + " short");
}

void LocalHttpServer::serveBodyLacking (const juce::String& path, int numBytes)
{
    addBehaviour (path + " lacking " + juce::String (numBytes));
}

void LocalHttpServer::serveSlowly (const juce::String& path, int pauseMs)
{
    addBehaviour (path + " trickle " + juce::String (pauseMs));
}

void LocalHttpServer::serveZeros (const juce::String& path, std::int64_t numBytes, bool announced)
{
    // With path "/a/b" and 1000 bytes the rule is "/a/b oversized 1000" when announced, otherwise
    // "/a/b unannounced 1000".
    addBehaviour (path + (announced ? " oversized " : " unannounced ") + juce::String (numBytes));
}
} // namespace testsupport
