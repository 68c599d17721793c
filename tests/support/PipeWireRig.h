#pragma once

#include <engine/VirtualDriverClient.h>
#include <platform/pipewire/PipeWireVirtualDriver.h>

#include "EndpointTap.h"
#include "PrivatePipeWire.h"

#include <chrono>
#include <functional>
#include <thread>

/** The virtual driver client on the PipeWire driver of the server the environment names, every
    endpoint open with the tap as its data. For the programs that link the audio engine. */
struct PipeWireRig
{
    /** beforeOpening, when given, sets the client up before any endpoint opens (a state callback
        set afterwards could miss an endpoint that starts at once). */
    explicit PipeWireRig (int periodMs = 10, const std::function<void (VirtualDriverClient&)>& beforeOpening = {})
    {
        connection = std::make_shared<platform::audio::PipeWireConnection>();
        auto owned = std::make_unique<platform::audio::PipeWireVirtualDriver> (connection);
        driver = owned.get();
        client = std::make_unique<VirtualDriverClient> (std::move (owned));
        client->setDataCallback (&testsupport::EndpointTap::data);
        if (beforeOpening)
            beforeOpening (*client);
        client->restart (periodMs);
        for (int i = 0; i < VirtualDriverClient::numEndpoints; ++i)
            opened += client->openEndpoint (i, granted, &tap) ? 1 : 0;
    }

    std::shared_ptr<platform::audio::PipeWireConnection> connection;
    platform::audio::PipeWireVirtualDriver* driver = nullptr;
    testsupport::EndpointTap tap;
    std::unique_ptr<VirtualDriverClient> client;
    std::uint32_t granted = 0;
    int opened = 0;
};

/** Polls condition every 50 ms until it holds or timeoutMs passes. */
inline bool eventually (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}

/** A stereo 48000 Hz sine in a WAV file made by sox. */
inline juce::File makeTone (const juce::File& folder, double hz, float amplitude, double seconds)
{
    auto file = folder.getChildFile ("tone-" + juce::String (hz) + ".wav");
    juce::ChildProcess sox;
    sox.start (juce::StringArray { "sox", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point",
                                   file.getFullPathName(), "synth", juce::String (seconds), "sine", juce::String (hz),
                                   "vol", juce::String (amplitude) });
    sox.waitForProcessToFinish (10000);
    return file;
}

/** A null node made on the private server with the adapter's properties given (between the braces,
    after the factory and the name), two channels at 48000 Hz, kept after pw-cli exits. Its node id once
    the server lists it; -1 when it does not. Remove it with removeCardStandIn. */
inline int makeNullNode (const testsupport::PrivatePipeWire& server, const juce::String& name, const juce::String& properties)
{
    server.run ({ "pw-cli", "create-node", "adapter",
                  "{ factory.name=support.null-audio-sink node.name=" + name + " " + properties
                      + " object.linger=true audio.rate=48000 audio.position=[ FL FR ] }" });
    int id = -1;
    eventually ([&] {
        const auto nodes = server.nodesNamed (name);
        id = nodes.size() == 1 ? static_cast<int> (nodes[0]["id"]) : -1;
        return id >= 0;
    });
    return id;
}

/** A stand-in for a sound card the server holds: a null node of the class given ("Audio/Sink", or
    "Audio/Source/Virtual" for a card's capture side, which programs feed through its input ports)
    carrying api.alsa.card (and api.alsa.pcm.device when device >= 0). */
inline int makeCardStandIn (const testsupport::PrivatePipeWire& server, const juce::String& name, const juce::String& mediaClass,
                            int card, int device = -1)
{
    return makeNullNode (server, name, "media.class=" + mediaClass + " api.alsa.card=" + juce::String (card)
                                           + (device >= 0 ? " api.alsa.pcm.device=" + juce::String (device) : juce::String()));
}

inline void removeCardStandIn (const testsupport::PrivatePipeWire& server, int id)
{
    if (id >= 0)
        server.run ({ "pw-cli", "destroy", juce::String (id) });
}

/** pw-play of a file into a node's input ports, linked by pw-link (the session manager links no
    program's output to a source); the player's pid, running. */
inline pid_t playIntoPorts (const testsupport::PrivatePipeWire& server, const juce::String& node, const juce::File& file)
{
    const auto player = "mixora_tone_into_" + node;
    const auto pid = server.spawn ({ "pw-play", "--target", "0", "-P", "{ node.name=" + player + " }", file.getFullPathName() });
    for (const char* side : { "FL", "FR" })
        eventually ([&] {
            return server.run ({ "pw-link", player + ":output_" + side, node + ":input_" + side }).exitCode == 0;
        }, 3000);
    return pid;
}
