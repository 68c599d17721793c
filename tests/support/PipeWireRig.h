#pragma once

#include <engine/VirtualDriverClient.h>
#include <platform/audio/pipewire/PipeWireVirtualDriver.h>

#include "EndpointTap.h"
#include "PrivatePipeWire.h"

#include <chrono>
#include <functional>
#include <thread>

/** The virtual driver client on the PipeWire driver of the server the environment names, every
    endpoint open with the tap as its data. For the programs that link the audio engine. */
struct PipeWireRig
{
    explicit PipeWireRig (int periodMs = 10)
    {
        connection = std::make_shared<platform::audio::PipeWireConnection>();
        auto owned = std::make_unique<platform::audio::PipeWireVirtualDriver> (connection);
        driver = owned.get();
        client = std::make_unique<VirtualDriverClient> (std::move (owned));
        client->setDataCallback (&testsupport::EndpointTap::data);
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
