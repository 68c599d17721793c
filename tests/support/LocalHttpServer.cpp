#include "LocalHttpServer.h"

namespace testsupport
{
LocalHttpServer::LocalHttpServer()
{
    root.getFile().createDirectory();

    // A shell runs the server with its log in a file and prints the server's pid; the server prints its
    // port once it listens.
    const auto command = "cd '" + root.getFile().getFullPathName() + "' && exec /usr/bin/python3 -u -m http.server --bind 127.0.0.1 0 2>'"
                         + log.getFile().getFullPathName() + "'";
    if (! process.start (juce::StringArray { "/bin/sh", "-c", command }, juce::ChildProcess::wantStdOut))
        return;

    juce::String line;
    char c = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (juce::Time::getMillisecondCounter() < deadline && process.readProcessOutput (&c, 1) == 1)
    {
        if (c != '\n')
        {
            line << c;
            continue;
        }

        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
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
    juce::StringArray paths;
    for (const auto& line : juce::StringArray::fromLines (log.getFile().loadFileAsString()))
        if (line.contains ("\"GET "))
            paths.add (line.fromFirstOccurrenceOf ("\"GET ", false, false).upToFirstOccurrenceOf (" ", false, false));
    return paths;
}
} // namespace testsupport
