/*
 * Reads and writes the configured default sink and source through PipeWire's "default" metadata.
 * bind listens to the registry; on the loop's thread onGlobal and onProperty then fill nodes and
 * values, which the public calls read under the loop's lock after a roundTrip has brought them up
 * to date. A lost connection empties both through unbind and a restored one fills them again,
 * while the names kept by takeOver stay until restore. Calls that make a round trip must not come
 * from the loop's own thread, whose events they wait for.
 */
#include "PipeWireDefaultDevices.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <cstring>

namespace platform::audio
{
struct PipeWireDefaultDevices::Hooks
{
    spa_hook registryHook {};
    pw_registry_events registryEvents {};
    spa_hook metadataHook {};
    pw_metadata_events metadataEvents {};
};

namespace
{
const juce::String ownNodePrefix ("talmir_cohera_");

// Anything but a JSON object gives an empty name, the same as no default: {"name": "a"} gives "a",
// a broken text gives an empty string.
juce::String nameInValue (const juce::String& json)
{
    const auto parsed = juce::JSON::parse (json);
    return parsed.isObject() ? parsed.getProperty ("name", {}).toString() : juce::String();
}
} // namespace

PipeWireDefaultDevices::PipeWireDefaultDevices (std::shared_ptr<PipeWireConnection> c)
    : connection (std::move (c)), hooks (std::make_unique<Hooks>())
{
    hooks->registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    hooks->registryEvents.global = &PipeWireDefaultDevices::onGlobal;
    hooks->registryEvents.global_remove = &PipeWireDefaultDevices::onGlobalRemove;
    hooks->metadataEvents.version = PW_VERSION_METADATA_EVENTS;
    hooks->metadataEvents.property = &PipeWireDefaultDevices::onProperty;

    connection->addListener (this);
    PipeWireConnection::ScopedLock lock (*connection);
    bind();
}

PipeWireDefaultDevices::~PipeWireDefaultDevices()
{
    // Leaving the listeners first keeps a reconnection from binding again after unbind.
    connection->removeListener (this);
    PipeWireConnection::ScopedLock lock (*connection);
    unbind();
}

bool PipeWireDefaultDevices::isOwnNode (const juce::String& nodeName)
{
    return nodeName.startsWith (ownNodePrefix);
}

const char* PipeWireDefaultDevices::keyFor (DataFlow flow)
{
    return flow == DataFlow::render ? "default.configured.audio.sink" : "default.configured.audio.source";
}

juce::String PipeWireDefaultDevices::getConfigured (DataFlow flow)
{
    PipeWireConnection::ScopedLock lock (*connection);
    // Lets property events that the server has already sent reach values first. If it fails, the
    // lookup goes on with what values holds.
    connection->roundTrip();
    const auto found = values.find (keyFor (flow));
    return found != values.end() ? nameInValue (found->second) : juce::String();
}

bool PipeWireDefaultDevices::setConfigured (DataFlow flow, const juce::String& nodeName)
{
    PipeWireConnection::ScopedLock lock (*connection);
    if (metadata == nullptr)
        return false;

    // The session manager keeps the metadata: its answer reaches us after the server's, so what we
    // wrote is what we know from now on (its echo carries the same).
    if (nodeName.isEmpty())
    {
        // A null value removes the key from the metadata.
        pw_metadata_set_property (metadata, PW_ID_CORE, keyFor (flow), nullptr, nullptr);
        values.erase (keyFor (flow));
    }
    else
    {
        // The var below takes a reference to the object and frees it. For a node "a" the text is
        // {"name": "a"}, the form nameInValue reads.
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", nodeName);
        const auto json = juce::JSON::toString (juce::var (object), true);
        pw_metadata_set_property (metadata, PW_ID_CORE, keyFor (flow), "Spa:String:JSON", json.toRawUTF8());
        values[keyFor (flow)] = json;
    }
    // True means that the server took the message, not that the session manager has acted on it.
    return connection->roundTrip();
}

bool PipeWireDefaultDevices::hasMetadata()
{
    PipeWireConnection::ScopedLock lock (*connection);
    connection->roundTrip();
    return metadata != nullptr;
}

bool PipeWireDefaultDevices::nodeExists (const juce::String& nodeName)
{
    PipeWireConnection::ScopedLock lock (*connection);
    connection->roundTrip();
    for (const auto& [id, name] : nodes)
        if (name == nodeName)
            return true;
    return false;
}

void PipeWireDefaultDevices::forgetMissingOwnDefaults()
{
    for (auto flow : { DataFlow::render, DataFlow::capture })
    {
        // An unset default comes back empty, which isOwnNode rejects, so it is left alone.
        const auto configured = getConfigured (flow);
        if (isOwnNode (configured) && ! nodeExists (configured))
            setConfigured (flow, {});
    }
}

void PipeWireDefaultDevices::takeOver (const juce::String& sinkName, const juce::String& sourceName, const RememberedHook& beforeChange)
{
    // Our own node as the configured default was left by a run that did not shut down: giving it
    // back at the end would leave the user's default pointing at a node that is gone.
    const auto remember = [this] (DataFlow flow) {
        const auto configured = getConfigured (flow);
        return isOwnNode (configured) ? juce::String() : configured;
    };
    // A value already remembered is kept: a second takeOver would otherwise read the program's own
    // node, turn it into an empty name and lose the user's choice.
    if (! rememberedSink.has_value())
        rememberedSink = remember (DataFlow::render);
    if (! rememberedSource.has_value())
        rememberedSource = remember (DataFlow::capture);
    if (beforeChange)
        beforeChange (*rememberedSink, *rememberedSource);

    setConfigured (DataFlow::render, sinkName);
    setConfigured (DataFlow::capture, sourceName);
}

bool PipeWireDefaultDevices::restore()
{
    bool written = true;
    // The call stands left of && in both writes, so the second is tried even when the first
    // failed. A remembered empty name clears the default.
    if (rememberedSink.has_value())
        written = setConfigured (DataFlow::render, *rememberedSink) && written;
    if (rememberedSource.has_value())
        written = setConfigured (DataFlow::capture, *rememberedSource) && written;
    // After this a second restore writes nothing and returns true, and a later takeOver remembers
    // afresh.
    rememberedSink.reset();
    rememberedSource.reset();
    return written;
}

void PipeWireDefaultDevices::bind()
{
    auto* core = connection->getCore();
    if (core == nullptr)
        return;

    registry = pw_core_get_registry (core, PW_VERSION_REGISTRY, 0);
    if (registry == nullptr)
        return;
    pw_registry_add_listener (registry, &hooks->registryHook, &hooks->registryEvents, this);
    // The globals arrive, then what the bound metadata holds.
    connection->roundTrip();
    // onGlobal binds the metadata while the first round trip is under way, so its properties may
    // come after that answer; this one waits for them.
    connection->roundTrip();
}

// Needs the core still alive, which holds in connectionLost because the core is dropped after it.
// The hooks are unlinked first, since their memory stays and the next bind links it again. Global
// ids belong to one connection, so nodes is emptied too.
void PipeWireDefaultDevices::unbind()
{
    if (metadata != nullptr)
    {
        spa_hook_remove (&hooks->metadataHook);
        pw_proxy_destroy (reinterpret_cast<pw_proxy*> (metadata));
        metadata = nullptr;
    }
    if (registry != nullptr)
    {
        spa_hook_remove (&hooks->registryHook);
        pw_proxy_destroy (reinterpret_cast<pw_proxy*> (registry));
        registry = nullptr;
    }
    nodes.clear();
    values.clear();
}

void PipeWireDefaultDevices::connectionLost()
{
    unbind();
}

void PipeWireDefaultDevices::connectionRestored()
{
    bind();
}

// Runs on the loop's thread. Nodes without a name are left out. The first metadata named "default"
// is bound, and further ones are ignored while it is held.
void PipeWireDefaultDevices::onGlobal (void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                                       const spa_dict* props)
{
    auto* self = static_cast<PipeWireDefaultDevices*> (data);
       if (type == nullptr || props == nullptr)
        return;

    if (std::strcmp (type, PW_TYPE_INTERFACE_Node) == 0)
    {
        if (const char* name = spa_dict_lookup (props, PW_KEY_NODE_NAME))
            self->nodes[id] = juce::String::fromUTF8 (name);
    }
    else if (std::strcmp (type, PW_TYPE_INTERFACE_Metadata) == 0 && self->metadata == nullptr)
    {
        const char* name = spa_dict_lookup (props, PW_KEY_METADATA_NAME);
        if (name == nullptr || std::strcmp (name, "default") != 0)
            return;
        self->metadataId = id;
        self->metadata = static_cast<pw_metadata*> (pw_registry_bind (self->registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
        if (self->metadata != nullptr)
            pw_metadata_add_listener (self->metadata, &self->hooks->metadataHook, &self->hooks->metadataEvents, self);
    }
}

void PipeWireDefaultDevices::onGlobalRemove (void* data, std::uint32_t id)
{
    auto* self = static_cast<PipeWireDefaultDevices*> (data);
    self->nodes.erase (id);
    // The session manager went: its metadata with it, until it makes a new one.
    if (self->metadata != nullptr && id == self->metadataId)
    {
        spa_hook_remove (&self->hooks->metadataHook);
        pw_proxy_destroy (reinterpret_cast<pw_proxy*> (self->metadata));
        // Null again lets onGlobal bind the next "default" metadata that appears.
        self->metadata = nullptr;
        self->values.clear();
    }
}

// With a key given, only entries of subject 0 (PW_ID_CORE) are kept. A null value for
// "default.configured.audio.sink" erases it, and getConfigured then returns an empty name for
// render.
int PipeWireDefaultDevices::onProperty (void* data, std::uint32_t subject, const char* key, const char*, const char* value)
{
    auto* self = static_cast<PipeWireDefaultDevices*> (data);
       if (key == nullptr)
        self->values.clear();
    else if (subject == PW_ID_CORE && value == nullptr)
        self->values.erase (juce::String::fromUTF8 (key));
    else if (subject == PW_ID_CORE)
        self->values[juce::String::fromUTF8 (key)] = juce::String::fromUTF8 (value);
    return 0;
}
} // namespace platform::audio
