#pragma once

#include "PipeWireConnection.h"

#include <platform/audio/AudioSystem.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

struct pw_metadata;
struct pw_registry;
struct spa_dict;

namespace platform::audio
{
/** The server's default devices: one default sink (render) and one default source (capture), kept in
    the "default" metadata as "default.configured.audio.sink" / ".source" with {"name": "<node name>"}.
    takeOver remembers what the user configured and makes the program's nodes the defaults; restore
    gives the remembered values back (a default that was not configured is cleared again, so the server
    picks one itself). Owner's thread; the calls lock the connection's loop themselves. Give it a
    connection of its own, not the one of the endpoints' streams (see AudioServerChoice). */
class PipeWireDefaultDevices final : private PipeWireConnection::Listener
{
public:
    explicit PipeWireDefaultDevices (std::shared_ptr<PipeWireConnection> connection);
    ~PipeWireDefaultDevices() override;

    /** The configured default node of the flow; empty when none is configured or there is no server. */
    juce::String getConfigured (DataFlow flow);
    /** Configures the default of the flow; an empty name clears it. False without the metadata. */
    bool setConfigured (DataFlow flow, const juce::String& nodeName);
    /** Whether the session manager's "default" metadata is there (it starts apart from the server). */
    bool hasMetadata();
    /** Whether the server has a node of this name now. */
    bool nodeExists (const juce::String& nodeName);

    /** Clears a configured default that names one of the program's own nodes while no such node
        exists: what a run that ended without its shutdown left behind. */
    void forgetMissingOwnDefaults();
    /** Told what takeOver remembered (sink, source; empty: none configured), before any default changes. */
    using RememberedHook = std::function<void (const juce::String& sink, const juce::String& source)>;

    /** Remembers both configured defaults (once) and tells beforeChange, then configures sink and
        source. A remembered default that is one of the program's own nodes counts as none. */
    void takeOver (const juce::String& sinkName, const juce::String& sourceName, const RememberedHook& beforeChange = {});
    /** Writes back what takeOver remembered; nothing when it did not run. False when a write failed
        (the server went). */
    bool restore();

    /** Whether a node name is one of the program's own. */
    static bool isOwnNode (const juce::String& nodeName);

private:
    struct Hooks;

    void connectionLost() override;
    void connectionRestored() override;
    void bind();
    void unbind();
    static const char* keyFor (DataFlow flow);

    static void onGlobal (void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                          std::uint32_t version, const spa_dict* props);
    static void onGlobalRemove (void* data, std::uint32_t id);
    static int onProperty (void* data, std::uint32_t subject, const char* key, const char* type, const char* value);

    std::shared_ptr<PipeWireConnection> connection;
    std::unique_ptr<Hooks> hooks;
    // Loop locked: the registry, the bound metadata and what the server told about them.
    pw_registry* registry = nullptr;
    pw_metadata* metadata = nullptr;
    std::uint32_t metadataId = 0;
    std::map<std::uint32_t, juce::String> nodes;    // global id to node name
    std::map<juce::String, juce::String> values;    // metadata key (subject 0) to its JSON value

    // Owner's thread: what takeOver remembered (an empty string: nothing was configured).
    std::optional<juce::String> rememberedSink, rememberedSource;

    JUCE_DECLARE_NON_COPYABLE (PipeWireDefaultDevices)
};
} // namespace platform::audio
