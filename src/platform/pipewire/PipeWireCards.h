#pragma once

#include "PipeWireConnection.h"

#include <platform/audio/AudioSystem.h>
#include <platform/audio/PcmStream.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio
{
/** The sound cards that the PipeWire server holds, found by ALSA card number: the server's node of a
    card carries "api.alsa.card". Such a card's PCM cannot be opened directly while the server runs, so
    it is streamed through the server (PipeWireCardStream); a card without a node is left to ALSA.
    Looks the nodes up afresh at each call on the control connection (the registry and a round trip);
    the streams are made on the streams' connection. Owner's thread. */
class PipeWireCards
{
public:
    /** A card's node on the server. */
    struct Node
    {
        std::uint32_t id = 0;
        std::uint64_t serial = 0;
        juce::String name;
        juce::String description; // node.description: what programs show for it
    };

    /** What open found. */
    struct Opened
    {
        std::unique_ptr<PcmStream> stream; // null when not held or when the stream failed
        bool held = false;                 // the server holds the card: ALSA direct would fail
        std::string error;
    };

    PipeWireCards (std::shared_ptr<PipeWireConnection> streams, std::shared_ptr<PipeWireConnection> control);

    /** The node of ALSA card `card` for that direction: a source (or duplex) node for capture, a sink
        (or duplex) for render; of several, the one of the PCM device number `device`, else the first. */
    std::optional<Node> findNode (int card, int device, DataFlow flow) const;

    /** The server's device nodes of that direction (not this program's own endpoints "talmir_cohera_*"),
        by their description; one description only: that node alone. Nodes without a description are
        left out. */
    std::vector<Node> findDescribedNodes (DataFlow flow, const juce::String& description = {}) const;

    /** A stream on the endpoint's card when the server holds it. */
    Opened open (const AudioEndpointInfo& endpoint, unsigned rate, unsigned channels, unsigned periodFrames) const;

    /** Whether the classes of a node of the card serve the direction ("Audio/Source", "Audio/Sink/...",
        "Audio/Duplex"). */
    /** A stream into (render) or from (capture) the node with that description; held is false and the
        stream null when the server has no such node. */
    Opened openDescribed (const juce::String& description, DataFlow flow, unsigned rate, unsigned channels, unsigned periodFrames) const;

    static bool servesFlow (const juce::String& mediaClass, DataFlow flow);

    /** The streams' connection, then the control connection when it is another: a card opens only
        while both answer. */
    std::vector<std::shared_ptr<PipeWireConnection>> getConnections() const;

private:
    std::shared_ptr<PipeWireConnection> streams, control;
};
} // namespace platform::audio
