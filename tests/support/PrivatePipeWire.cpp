/*
 * Controls a PipeWire server through a helper script and inspects it with PipeWire's command-line
 * tools. An object either owns a fresh folder, whose server it starts and stops, or borrows an
 * existing one and leaves it in place. run waits for a program and collects its output, while
 * spawn leaves it running and returns a pid for finish or waitFor. Both pass on this process's
 * environment, so useInThisProcess has to come first for the tools to find this server.
 */
#include "PrivatePipeWire.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport
{
namespace
{
juce::File freshFolder()
{
    // mkdtemp replaces the X characters in place, so it needs a writable string, which then holds
    // the real path.
    std::string pattern = "/tmp/mixora-pipewire-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (juce::String (pattern));
}
} // namespace

PrivatePipeWire& PrivatePipeWire::shared()
{
    // Made on the first call and kept until the process exits. The environment is set again on
    // every call, as another instance may have pointed it elsewhere since.
    static std::unique_ptr<PrivatePipeWire> server;
    if (server == nullptr)
    {
        const auto given = juce::SystemStats::getEnvironmentVariable ("MIXORA_TEST_PIPEWIRE", {});
        server.reset (given.isNotEmpty() ? new PrivatePipeWire (juce::File (given), false) : new PrivatePipeWire());
    }
    server->useInThisProcess();
    return *server;
}

PrivatePipeWire::PrivatePipeWire() : PrivatePipeWire (freshFolder(), true)
{
}

PrivatePipeWire::PrivatePipeWire (juce::File existingFolder, bool isOwned) : folder (existingFolder), owned (isOwned)
{
    // A borrowed server is not started here; it counts as running when its pipewire-0 socket
    // exists.
    running = owned ? script ("start") : getRuntimeFolder().getChildFile ("pipewire-0").exists();
}

PrivatePipeWire::~PrivatePipeWire()
{
    if (! owned)
        return;
    script ("stop");
    folder.deleteRecursively();
}

void PrivatePipeWire::useInThisProcess() const
{
    ::setenv ("PIPEWIRE_RUNTIME_DIR", getRuntimeFolder().getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("PIPEWIRE_REMOTE");
}

bool PrivatePipeWire::stopServer()
{
    // Cleared before the script runs, so running is false even when the script reports a failure.
    running = false;
    return script ("stop-server");
}

bool PrivatePipeWire::startServer()
{
    running = script ("start-server");
    return running;
}

bool PrivatePipeWire::script (const juce::String& command) const
{
    // An empty folder means freshFolder failed; the script is then not run and the caller sees a
    // failed start.
    if (folder == juce::File())
        return false;
    const auto result = run ({ MIXORA_PRIVATE_PIPEWIRE_SCRIPT, command, folder.getFullPathName() }, 30000);
    if (result.exitCode != 0)
        std::fprintf (stderr, "private-pipewire %s: %s\n", command.toRawUTF8(), result.output.toRawUTF8());
    return result.exitCode == 0;
}

PrivatePipeWire::Result PrivatePipeWire::run (const juce::StringArray& arguments, int timeoutMs) const
{
    juce::ChildProcess child;
    Result result;
    if (! child.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    // The output is drained before the wait, since a child that fills the pipe would block and not
    // exit. timeoutMs counts from the end of the output.
    result.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish (timeoutMs))
        result.exitCode = static_cast<int> (child.getExitCode());
    else
        child.kill();
    return result;
}

pid_t PrivatePipeWire::spawn (const juce::StringArray& arguments) const
{
    // The strings own the characters argv points at. All are added before any pointer is taken,
    // because a growing vector may move them, and they must outlive the spawn call.
    std::vector<std::string> strings;
    for (const auto& a : arguments)
        strings.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Standard input comes from /dev/null, so the program cannot take input meant for the test.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // The error comes back as the return value and pid is then unspecified, so it is set to -1,
    // which finish and waitFor accept.
    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

int PrivatePipeWire::finish (pid_t pid)
{
    // kill treats 0 and negative numbers as groups of processes, so the pid of a failed spawn must
    // not reach it.
    if (pid <= 0)
        return -1;
    ::kill (pid, SIGINT);
    return waitFor (pid, 5000);
}

int PrivatePipeWire::waitFor (pid_t pid, int timeoutMs)
{
    if (pid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    int status = 0;
    for (;;)
    {
        // WNOHANG returns 0 while the child still runs, which leaves the loop free to check the
        // deadline.
        const auto done = ::waitpid (pid, &status, WNOHANG);
        // An exit with status 3 gives 3; an end by SIGINT, signal 2, gives 128 + 2 = 130, as a
        // shell reports it.
        if (done == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        if (done < 0)
            return -1;
        // After the kill the child is still waited for, so that it does not stay behind as a
        // zombie.
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

juce::var PrivatePipeWire::dump() const
{
    const auto result = run ({ "pw-dump" });
    const auto parsed = result.exitCode == 0 ? juce::JSON::parse (result.output) : juce::var();
    // Any failure becomes an empty array, so callers can dereference getArray without a check.
    return parsed.isArray() ? parsed : juce::var (juce::Array<juce::var>());
}

juce::Array<juce::var> PrivatePipeWire::nodesNamed (const juce::String& name) const
{
    juce::Array<juce::var> found;
    const auto objects = dump();
    // A property that is absent reads as an empty string, so objects without a node name do not
    // match a real one.
    for (const auto& object : *objects.getArray())
        if (object["type"].toString() == "PipeWire:Interface:Node"
            && object["info"]["props"]["node.name"].toString() == name)
            found.add (object);
    return found;
}

int PrivatePipeWire::processOfClient (int clientId) const
{
    const auto objects = dump();
    for (const auto& object : *objects.getArray())
        if (object["type"].toString() == "PipeWire:Interface:Client" && static_cast<int> (object["id"]) == clientId)
            return object["info"]["props"]["application.process.id"].toString().getIntValue();
    // 0 stands for a client that is not listed.
    return 0;
}

juce::String PrivatePipeWire::defaultMetadataName (const juce::String& key) const
{
    // pw-metadata prints each entry as: update: id:0 key:'<key>' value:'<value>' type:'<type>'
    const auto output = run ({ "pw-metadata", "-n", "default", "0", key }).output;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        // The closing quote is part of the match, so asking for "default.audio" does not pick up
        // "default.audio.sink".
        if (! line.contains ("key:'" + key + "'"))
            continue;
        // Cutting at the last "' type:" keeps quotes inside the value. A value of
        // {"name":"mixora_sink"} gives mixora_sink; one that is not a JSON object is returned as
        // it stands.
        const auto value = line.fromFirstOccurrenceOf ("value:'", false, false).upToLastOccurrenceOf ("' type:", false, false);
        const auto parsed = juce::JSON::parse (value);
        return parsed.isObject() ? parsed["name"].toString() : value;
    }
    return {};
}
} // namespace testsupport
