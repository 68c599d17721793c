#include "AudioServerChoice.h"

#include "PipeWireVirtualDriver.h"

namespace platform::audio
{
AudioServerChoice AudioServerChoice::choose()
{
    AudioServerChoice choice;
    auto connection = std::make_shared<PipeWireConnection>();

    if (! connection->wasFound())
    {
        juce::Logger::writeToLog ("Audio: no PipeWire server answers; sound cards through ALSA, no virtual endpoints");
        choice.driver = std::make_unique<NoVirtualDriver>();
        return choice;
    }

    juce::Logger::writeToLog ("Audio: on the PipeWire server; the virtual endpoints are its nodes");
    choice.connection = connection;
    choice.controlConnection = std::make_shared<PipeWireConnection>();
    choice.driver = std::make_unique<PipeWireVirtualDriver> (connection);
    choice.defaults = std::make_unique<PipeWireDefaultDevices> (choice.controlConnection);
    choice.cards = std::make_shared<PipeWireCards> (connection, choice.controlConnection);
    return choice;
}
} // namespace platform::audio
