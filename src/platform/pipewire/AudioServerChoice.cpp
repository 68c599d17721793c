/*
 * Decides whether audio runs on a PipeWire server or without one, and builds the parts that go
 * with the answer. Endpoint and card streams share one connection, while default devices and node
 * look-ups use a second.
 */
#include "AudioServerChoice.h"

#include "PipeWireVirtualDriver.h"

namespace platform::audio
{
AudioServerChoice AudioServerChoice::choose()
{
    auto choice = connectIfRunning();
    juce::Logger::writeToLog (choice.onPipeWire() ? "Audio: on the PipeWire server; the virtual endpoints are its nodes"
                                                  : "Audio: no PipeWire server answers; sound cards through ALSA, no virtual endpoints");
    return choice;
}

AudioServerChoice AudioServerChoice::connectIfRunning (bool needDefaults)
{
    AudioServerChoice choice;
    auto connection = std::make_shared<PipeWireConnection>();

    if (! connection->wasFound())
    {
        choice.driver = std::make_unique<NoVirtualDriver>();
        return choice;
    }

    choice.connection = connection;
    choice.controlConnection = std::make_shared<PipeWireConnection>();
    choice.driver = std::make_unique<PipeWireVirtualDriver> (connection);
    choice.defaults = std::make_unique<PipeWireDefaultDevices> (choice.controlConnection);
    choice.cards = std::make_shared<PipeWireCards> (connection, choice.controlConnection);
    // Returning a fresh object drops the half-built choice with both connections, so onPipeWire()
    // is false just as when no server answers.
    if (needDefaults && ! choice.defaults->hasMetadata())
    {
        AudioServerChoice none;
        none.driver = std::make_unique<NoVirtualDriver>();
        return none;
    }
    return choice;
}
} // namespace platform::audio
