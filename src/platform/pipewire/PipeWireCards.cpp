/*
 * Finds the PipeWire node that stands for a sound card, or carries a given description, and opens
 * a stream on it. A look-up binds the matching registry nodes over the control connection, waits
 * for their properties and copies them out before the proxies are released. The chosen node's
 * serial then goes to PipeWireCardStream::open on the streams' connection. Callers learn the
 * outcome from held, stream and error together.
 */
#include "PipeWireCards.h"

#include "PipeWireCardStream.h"

#include <pipewire/pipewire.h>

#include <vector>

namespace platform::audio
{
namespace
{
// A card or device of -1 means that the node did not state a usable number.
struct CardNode
{
    PipeWireCards::Node node;
    int card = -1, device = -1;
    juce::String mediaClass;
};

juce::String lookUp (const spa_dict* props, const char* key)
{
    const char* value = props != nullptr ? spa_dict_lookup (props, key) : nullptr;
    return value != nullptr ? juce::String (juce::CharPointer_UTF8 (value)) : juce::String();
}

// Fewer than nine digits means at most 99999999, which fits an int. Empty text, a sign or any
// other character gives the fallback, so "-1" is not read as a number.
int numberOr (const juce::String& text, int fallback)
{
    return text.isNotEmpty() && text.length() < 9 && text.containsOnly ("0123456789") ? text.getIntValue() : fallback;
}

/** The registry's audio nodes of one direction, each bound to read its properties: the card number is
    not among what the registry itself tells of a node. Loop thread, until the round trips end. */
struct NodeScan
{
    // Each one lives on the heap because PipeWire holds the address of its hook and gets the
    // object itself as callback data; both must stay put while the vector grows.
    struct Bound
    {
        NodeScan* scan = nullptr;
        std::uint32_t id = 0;
        pw_proxy* proxy = nullptr;
        spa_hook hook {};
        std::optional<CardNode> found;
    };

    DataFlow flow = DataFlow::capture;
    pw_registry* registry = nullptr;
    spa_hook hook {};
    pw_registry_events events {};
    pw_node_events nodeEvents {};
    std::vector<std::unique_ptr<Bound>> bound;

    static void onGlobal (void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t, const spa_dict* props)
    {
        auto* scan = static_cast<NodeScan*> (data);
        // The registry does tell the media class, so nodes of the other direction are turned away
        // before a proxy is spent on them.
        if (type == nullptr || juce::String (type) != PW_TYPE_INTERFACE_Node
            || ! PipeWireCards::servesFlow (lookUp (props, PW_KEY_MEDIA_CLASS), scan->flow))
            return;

        auto b = std::make_unique<Bound>();
        b->scan = scan;
        b->id = id;
        b->proxy = static_cast<pw_proxy*> (pw_registry_bind (scan->registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
        if (b->proxy == nullptr)
            return;
        pw_proxy_add_object_listener (b->proxy, &b->hook, &scan->nodeEvents, b.get());
        scan->bound.push_back (std::move (b));
    }

    // Runs when a bound node's properties arrive; a later call replaces what an earlier one found.
    // A node without a purely numeric serial leaves found empty and is then skipped by scanNodes.
    static void onInfo (void* data, const pw_node_info* info)
    {
        auto* b = static_cast<Bound*> (data);
        if (info == nullptr || info->props == nullptr)
            return;
        // A missing card number does not reject the node: findDescribedNodes also lists nodes that
        // belong to no ALSA card, while findNode filters them out.
        const auto card = numberOr (lookUp (info->props, "api.alsa.card"), -1);
        const auto serial = lookUp (info->props, PW_KEY_OBJECT_SERIAL);
        if (serial.isEmpty() || ! serial.containsOnly ("0123456789"))
            return;

        CardNode n;
        n.node.id = b->id;
        // Serials are 64-bit, so they are read with the large conversion instead of numberOr,
        // whose length limit would reject long ones.
        n.node.serial = static_cast<std::uint64_t> (serial.getLargeIntValue());
        n.node.name = lookUp (info->props, PW_KEY_NODE_NAME);
        n.node.description = lookUp (info->props, PW_KEY_NODE_DESCRIPTION);
        n.card = card;
        n.device = numberOr (lookUp (info->props, "api.alsa.pcm.device"), -1);
        n.mediaClass = lookUp (info->props, PW_KEY_MEDIA_CLASS);
        b->found = n;
    }

    /** Loop locked. */
    void release()
    {
        // Each hook is unlinked before its proxy is destroyed, and the nodes' proxies go before
        // the registry they were bound from.
        for (auto& b : bound)
        {
            spa_hook_remove (&b->hook);
            pw_proxy_destroy (b->proxy);
        }
        bound.clear();
        if (registry != nullptr)
        {
            spa_hook_remove (&hook);
            pw_proxy_destroy (reinterpret_cast<pw_proxy*> (registry));
            registry = nullptr;
        }
    }
};

/** The server's nodes of one direction with their properties, on the control connection; none
    when it is not connected. Owner's thread. */
std::vector<CardNode> scanNodes (PipeWireConnection* control, DataFlow flow)
{
    if (control == nullptr)
        return {};
    std::vector<CardNode> nodes;
    {
        PipeWireConnection::ScopedLock lock (*control);
        auto* core = control->getCore();
        if (core == nullptr || ! control->isConnected())
            return {};

        NodeScan scan;
        scan.flow = flow;
        scan.registry = pw_core_get_registry (core, PW_VERSION_REGISTRY, 0);
        if (scan.registry == nullptr)
            return {};
        scan.events.version = PW_VERSION_REGISTRY_EVENTS;
        scan.events.global = &NodeScan::onGlobal;
        scan.nodeEvents.version = PW_VERSION_NODE_EVENTS;
        scan.nodeEvents.info = &NodeScan::onInfo;
        // The listeners now point at the local scan, so every path after this one has to reach
        // release() before the scan leaves scope and the lock is let go.
        pw_registry_add_listener (scan.registry, &scan.hook, &scan.events, &scan);
        // The globals arrive (and are bound), then the bound nodes' properties.
        if (control->roundTrip())
            control->roundTrip();
        // Nodes whose properties did not arrive are passed over. If a round trip fails, those
        // already described are still returned.
        for (const auto& b : scan.bound)
            if (b->found.has_value())
                nodes.push_back (*b->found);
        scan.release();
    }
    return nodes;
}
} // namespace

PipeWireCards::PipeWireCards (std::shared_ptr<PipeWireConnection> s, std::shared_ptr<PipeWireConnection> c)
    : streams (std::move (s)), control (std::move (c))
{
}

// The slash is part of the prefix test, so "Audio/Sink/Virtual" counts as a sink but a class such
// as "Audio/Sinks" does not. A duplex node serves both directions.
bool PipeWireCards::servesFlow (const juce::String& mediaClass, DataFlow flow)
{
    if (mediaClass == "Audio/Duplex")
        return true;
    const juce::String kind = flow == DataFlow::capture ? "Audio/Source" : "Audio/Sink";
    return mediaClass == kind || mediaClass.startsWith (kind + "/");
}

// An exact device match wins wherever it stands in the list. If a card has nodes for devices 0 and
// 3, asking for 3 gives that node, while asking for 7 falls back to whichever was listed first. A
// negative card returns at once, as -1 would otherwise match nodes without a card number.
std::optional<PipeWireCards::Node> PipeWireCards::findNode (int card, int device, DataFlow flow) const
{
    if (control == nullptr || card < 0)
        return std::nullopt;

    const auto nodes = scanNodes (control.get(), flow);
    const CardNode* first = nullptr;
    for (const auto& n : nodes)
    {
        // The class is tested again because the node's own properties, read after binding, are a
        // separate report from the registry's.
        if (n.card != card || ! servesFlow (n.mediaClass, flow))
            continue;
        if (n.device == device)
            return n.node;
        if (first == nullptr)
            first = &n;
    }
    // The pointer refers into the local list, so the node is copied out before the list goes.
    return first != nullptr ? std::optional (first->node) : std::nullopt;
}

// An empty description here means every described node, whereas openDescribed treats an empty one
// as nothing to open.
std::vector<PipeWireCards::Node> PipeWireCards::findDescribedNodes (DataFlow flow, const juce::String& description) const
{
    std::vector<Node> found;
    for (const auto& n : scanNodes (control.get(), flow))
        if (servesFlow (n.mediaClass, flow) && n.node.description.isNotEmpty() && ! n.node.name.startsWith ("talmir_cohera_")
            && (description.isEmpty() || n.node.description == description))
            found.push_back (n.node);
    return found;
}

// When several nodes share the description, the first one listed is used.
PipeWireCards::Opened PipeWireCards::openDescribed (const juce::String& description, DataFlow flow, unsigned rate, unsigned channels,
                                                    unsigned periodFrames) const
{
    Opened opened;
    if (description.isEmpty())
        return opened;
    const auto nodes = findDescribedNodes (flow, description);
    if (nodes.empty())
        return opened;

    // Set before the attempt, so a failed stream still reports the node as held, with the reason
    // in error.
    opened.held = true;
    const bool capture = flow == DataFlow::capture;
    opened.stream = PipeWireCardStream::open (streams, nodes.front().serial, capture ? "talmir_cohera_monitor_capture" : "talmir_cohera_monitor",
                                              description, flow, rate, channels, periodFrames, opened.error);
    if (opened.stream == nullptr)
        opened.error = "through the sound server (node " + nodes.front().name.toStdString() + "): " + opened.error;
    return opened;
}

// Three results are possible: held false when the server has no node for the card, held with a
// stream, or held with a null stream and an error naming the node. Only the first leaves the card
// to ALSA.
PipeWireCards::Opened PipeWireCards::open (const AudioEndpointInfo& endpoint, unsigned rate, unsigned channels, unsigned periodFrames) const
{
    Opened opened;
    const auto node = findNode (endpoint.card, endpoint.device, endpoint.flow);
    if (! node.has_value())
        return opened;

    opened.held = true;
    const bool capture = endpoint.flow == DataFlow::capture;
    // The card number and direction go into the node name, for example
    // "talmir_cohera_card1_capture", so the two directions of one card stay distinguishable.
    const auto name = "talmir_cohera_card" + juce::String (endpoint.card) + (capture ? "_capture" : "_playback");
    opened.stream = PipeWireCardStream::open (streams, node->serial, name, endpoint.name, endpoint.flow, rate, channels, periodFrames,
                                              opened.error);
    if (opened.stream == nullptr)
        opened.error = "through the sound server (node " + node->name.toStdString() + "): " + opened.error;
    return opened;
}
std::vector<std::shared_ptr<PipeWireConnection>> PipeWireCards::getConnections() const
{
    std::vector<std::shared_ptr<PipeWireConnection>> all { streams };
    // One connection may serve both roles, and the caller should not meet it twice.
    if (control != nullptr && control != streams)
        all.push_back (control);
    return all;
}
} // namespace platform::audio
