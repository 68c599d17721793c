#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace testsupport
{
/** A private PipeWire server (pipewire and wireplumber on a session bus of their own, the dummy driver
    as the clock, no hardware), started by scripts/private-pipewire in a folder of its own, and
    PipeWire's own tools run against it. The user's server is never reached: clients find this one
    through PIPEWIRE_RUNTIME_DIR, which useInThisProcess sets for this process and its children. */
class PrivatePipeWire
{
public:
    /** What a tool printed and how it ended. */
    struct Result
    {
        int exitCode = -1;
        juce::String output;
    };

    /** The server of this test process: the one the test run started for the tests that need it
        (MIXORA_TEST_PIPEWIRE names its folder), else one started now and stopped at the end of the
        process. In use by this process from the call on. */
    static PrivatePipeWire& shared();

    /** Starts a server of its own in a fresh folder (isRunning tells whether it answered). */
    PrivatePipeWire();
    /** Stops the server unless it belongs to the test run. */
    ~PrivatePipeWire();

    bool isRunning() const { return running; }
    juce::File getRuntimeFolder() const { return folder.getChildFile ("runtime"); }

    /** Points this process's PipeWire clients, and the children it starts, at this server. */
    void useInThisProcess() const;

    /** Stops pipewire and wireplumber by their pids (the bus stays), and starts them again. */
    bool stopServer();
    bool startServer();

    /** Runs a tool to its end (at most timeoutMs) and returns its output. */
    Result run (const juce::StringArray& arguments, int timeoutMs = 10000) const;
    /** Starts a tool in the background; its pid. */
    pid_t spawn (const juce::StringArray& arguments) const;
    /** Asks a spawned tool to end (SIGINT, then SIGKILL after 5 s) and reaps it; its exit code. */
    static int finish (pid_t pid);
    /** Waits for a spawned tool to end by itself (at most timeoutMs, then it is ended). */
    static int waitFor (pid_t pid, int timeoutMs);

    /** pw-dump's objects; an empty array when it fails. */
    juce::var dump() const;
    /** The node objects of pw-dump whose node.name is name. */
    juce::Array<juce::var> nodesNamed (const juce::String& name) const;
    /** The process id of a client of the server (application.process.id); 0 when not found. */
    int processOfClient (int clientId) const;
    /** A value of the "default" metadata for subject 0: its "name" when it is a JSON object; empty
        when the key is not set. */
    juce::String defaultMetadataName (const juce::String& key) const;

private:
    PrivatePipeWire (juce::File existingFolder, bool owned);
    bool script (const juce::String& command) const;

    juce::File folder;
    bool owned = true, running = false;

    JUCE_DECLARE_NON_COPYABLE (PrivatePipeWire)
};
} // namespace testsupport
