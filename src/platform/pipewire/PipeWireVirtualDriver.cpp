/*
 * Presents eight endpoints as PipeWire nodes: two sources that the program fills and six sinks
 * that it reads. openEndpoint makes a stream and marks the endpoint as wanted; the server's
 * real-time thread then calls onProcess, which hands the stream's own buffer to the
 * EndpointCycleHandler without a copy. Streams are made and destroyed with the loop locked, while
 * handler, refused and the counters are atomics shared with the real-time thread. After a loss the
 * streams go but wanted stays, so connectionRestored makes the same endpoints again.
 */
#include "PipeWireVirtualDriver.h"
#include "PipeWireFormat.h"

#include <platform/audio/RealtimeScope.h>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::audio
{
namespace
{
// Samples are interleaved 32-bit floats, so two channels give 4 * 2 = 8 bytes.
constexpr std::uint32_t bytesPerFrame = sizeof (float) * PipeWireVirtualDriver::channels;

struct EndpointName
{
    const char* node;
    const char* role;
};

// Endpoint 0 carries the chat mix to chat programs and endpoint 3 what they play: both are "Chat" to
// the user, but a node name must name one node, or the default device and a program's chosen target
// could land on either.
constexpr EndpointName endpointNames[8] = {
    { "talmir_cohera_chat_source", "Chat" },
    { "talmir_cohera_stream", "Stream" },
    { "talmir_cohera_system", "System" },
    { "talmir_cohera_chat", "Chat" },
    { "talmir_cohera_music", "Music" },
    { "talmir_cohera_game", "Game" },
    { "talmir_cohera_browser", "Browser" },
    { "talmir_cohera_virtual", "Virtual" },
};

// Also decides the direction: a source is an output stream that onProcess fills, a sink an input
// stream that it reads.
bool isSource (int index) { return index == 0 || index == 1; }
} // namespace

// One endpoint's state, which outlives its streams. PipeWire keeps the addresses of hook, events
// and the Endpoint itself, so it must not move while a stream exists; the driver holds it by
// pointer.
struct PipeWireVirtualDriver::Endpoint
{
    PipeWireVirtualDriver* owner = nullptr;
    int index = 0;
    bool wanted = false;                          // open in the client's view; loop locked
    pw_stream* stream = nullptr;                  // loop locked
    spa_hook hook {};
    pw_stream_events events {};
    std::atomic<bool> refused { false };          // a format other than ours was forced on the stream
    std::atomic<bool> hasNode { false };
    std::atomic<std::uint64_t> silentCycles { 0 };
    std::uint32_t latencyFrames = defaultFrames;  // loop locked; read by the process callback

    static void onProcess (void* data);
    static void onParamChanged (void* data, std::uint32_t id, const spa_pod* param);
    static void onStateChanged (void* data, pw_stream_state old, pw_stream_state state, const char* error);
};

// The server's real-time thread: the stream's buffer and the handler only.
void PipeWireVirtualDriver::Endpoint::onProcess (void* data)
{
    const RealtimeScope realtime;
    auto* e = static_cast<Endpoint*> (data);
    pw_buffer* b = pw_stream_dequeue_buffer (e->stream);
    if (b == nullptr)
        return;

    spa_data& d = b->buffer->datas[0];
    auto* handler = e->owner->handler.load (std::memory_order_acquire);
    // When this is false the cycle still runs to its end: a source gives out silence and a sink's
    // input goes unread.
    const bool serve = d.data != nullptr && handler != nullptr && ! e->refused.load (std::memory_order_relaxed);

    if (isSource (e->index))
    {
        // The frames that fit. With maxsize 8192 room is 1024: a request for 256 gives 256, one
        // for 2000 gives 1024, and none (0) with latencyFrames 480 gives 480. The 64-bit request
        // is clamped before the cast, so a large value cannot wrap.
        const auto room = d.maxsize / bytesPerFrame;
        auto frames = b->requested > 0 ? static_cast<std::uint32_t> (std::min<std::uint64_t> (b->requested, room))
                                       : std::min (room, e->latencyFrames);
        if (d.data != nullptr)
        {
            if (serve && frames > 0)
                handler->endpointCycle (e->index, static_cast<float*> (d.data), static_cast<int> (frames));
            else
                std::memset (d.data, 0, frames * bytesPerFrame);
        }
        else
        {
            frames = 0;
        }
        d.chunk->offset = 0;
        d.chunk->stride = static_cast<std::int32_t> (bytesPerFrame);
        d.chunk->size = frames * bytesPerFrame;
        if (! serve)
            e->silentCycles.fetch_add (1, std::memory_order_relaxed);
    }
    else if (serve)
    {
        // The offset is clamped first, so that maxsize - offset cannot wrap below zero. With
        // maxsize 8192, offset 8000 and size 512, size becomes 192, which is 24 frames; a rest
        // shorter than a frame is dropped.
        const auto offset = std::min (d.chunk->offset, d.maxsize);
        const auto size = std::min (d.chunk->size, d.maxsize - offset);
        const auto frames = size / bytesPerFrame;
        if (frames > 0)
            handler->endpointCycle (e->index, reinterpret_cast<float*> (static_cast<char*> (d.data) + offset), static_cast<int> (frames));
    }
    else
    {
        e->silentCycles.fetch_add (1, std::memory_order_relaxed);
    }

    // A buffer taken is given back in silent cycles too, or the stream would run out of them.
    pw_stream_queue_buffer (e->stream, b);
}

void PipeWireVirtualDriver::Endpoint::onParamChanged (void* data, std::uint32_t id, const spa_pod* param)
{
    auto* e = static_cast<Endpoint*> (data);
    // A null param means that the format was cleared; refused then keeps its value until the next
    // format arrives.
    if (param == nullptr || id != SPA_PARAM_Format)
        return;

    // The client's rings and the mixer run at 48000 Hz in two channels: any other format is refused,
    // never resampled behind the program's back.
    const bool ours = isRawAudioFormat (param, SPA_AUDIO_FORMAT_F32, static_cast<std::uint32_t> (sampleRate),
                                        static_cast<std::uint32_t> (channels));
    e->refused.store (! ours, std::memory_order_relaxed);
    if (! ours)
        pw_stream_set_error (e->stream, -EINVAL, "only 48000 Hz, 2 channels, 32-bit float");
}

void PipeWireVirtualDriver::Endpoint::onStateChanged (void* data, pw_stream_state, pw_stream_state state, const char*)
{
    auto* e = static_cast<Endpoint*> (data);
    // Connecting, unconnected and error all count as having no node.
    e->hasNode.store (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING, std::memory_order_release);
}

juce::String PipeWireVirtualDriver::nodeName (int index)
{
    return index >= 0 && index < 8 ? juce::String (endpointNames[index].node) : juce::String();
}

juce::String PipeWireVirtualDriver::nodeDescription (int index)
{
    return index >= 0 && index < 8 ? "TALMIR COHERA " + juce::String (endpointNames[index].role) : juce::String();
}

PipeWireVirtualDriver::PipeWireVirtualDriver (std::shared_ptr<PipeWireConnection> c) : connection (std::move (c))
{
    for (int i = 0; i < 8; ++i)
    {
        auto e = std::make_unique<Endpoint>();
        e->owner = this;
        e->index = i;
        e->events.version = PW_VERSION_STREAM_EVENTS;
        e->events.process = &Endpoint::onProcess;
        e->events.param_changed = &Endpoint::onParamChanged;
        e->events.state_changed = &Endpoint::onStateChanged;
        endpoints[static_cast<size_t> (i)] = std::move (e);
    }
    // Comes last: from here on the retry thread may call connectionRestored, which walks all eight
    // endpoints.
    connection->addListener (this);
}

PipeWireVirtualDriver::~PipeWireVirtualDriver()
{
    // Comes first, so that a reconnection cannot make streams again while they are being
    // destroyed.
    connection->removeListener (this);
    PipeWireConnection::ScopedLock lock (*connection);
    for (auto& e : endpoints)
    {
        e->wanted = false;
        destroyStream (*e);
    }
}

bool PipeWireVirtualDriver::open()
{
    return connection->isConnected();
}

void PipeWireVirtualDriver::close()
{
}

bool PipeWireVirtualDriver::openEndpoint (int index, EndpointOpenBlock& block)
{
    if (index < 0 || index >= 8)
        return false;

    PipeWireConnection::ScopedLock lock (*connection);
    auto& e = *endpoints[static_cast<size_t> (index)];
    // A second open fails without touching the running stream. wanted is set only after success,
    // so a later reconnection does not take up a failed open.
    if (e.wanted || ! makeStream (e))
        return false;

    e.wanted = true;
    // Reverses the division in startStream: a period of 1920 gives periodFrames 480 and a size of
    // 1920 again. No buffer is handed out, as the samples go through the cycle handler.
    block.bufferSize = periodFrames * 4;
    block.buffer = 0;
    block.position = 0;
    return true;
}

bool PipeWireVirtualDriver::closeEndpoint (int index)
{
    if (index < 0 || index >= 8)
        return false;

    PipeWireConnection::ScopedLock lock (*connection);
    auto& e = *endpoints[static_cast<size_t> (index)];
    // wanted stays set during a loss, so closing then still returns true and keeps the endpoint
    // from being made again.
    const bool was = e.wanted;
    e.wanted = false;
    destroyStream (e);
    return was;
}

bool PipeWireVirtualDriver::startStream (DriverStartBlock& block)
{
    if (! connection->isConnected() || block.period < 4)
        return false;

    PipeWireConnection::ScopedLock lock (*connection);
    // A period below 4 would give zero frames here. Streams already made keep their latencyFrames;
    // the new value counts from the next makeStream, also one after a reconnection.
    periodFrames = block.period / 4;
    return true;
}

bool PipeWireVirtualDriver::stopStream()
{
    return true;
}

juce::String PipeWireVirtualDriver::getEndpointIdentifier (int index)
{
    return nodeName (index);
}

int PipeWireVirtualDriver::waitForEndpointOrCycle (int timeoutMs)
{
    // Cycles are pushed to the handler by onProcess, so there is nothing to report here and the
    // wait only paces the caller.
    never.wait (timeoutMs);
    return -1;
}

bool PipeWireVirtualDriver::waitForTick (int timeoutMs)
{
    never.wait (timeoutMs);
    return false;
}

void PipeWireVirtualDriver::setCycleHandler (EndpointCycleHandler* h)
{
    // Under the loop's lock: a loss being reported to the old handler ends before it goes.
    PipeWireConnection::ScopedLock lock (*connection);
    // The release pairs with the acquire in onProcess, which then sees a handler that is fully set
    // up. Null turns the cycles silent.
    handler.store (h, std::memory_order_release);
}

bool PipeWireVirtualDriver::hasNode (int index) const
{
    return index >= 0 && index < 8 && endpoints[static_cast<size_t> (index)]->hasNode.load (std::memory_order_acquire);
}

std::uint64_t PipeWireVirtualDriver::getSilentCycles (int index) const
{
    // Closing and reopening an endpoint keeps its count, so a reader should compare two readings.
    return index >= 0 && index < 8 ? endpoints[static_cast<size_t> (index)]->silentCycles.load() : 0;
}

bool PipeWireVirtualDriver::makeStream (Endpoint& e)
{
    auto* core = connection->getCore();
    if (core == nullptr || ! connection->isConnected())
        return false;

    const auto name = nodeName (e.index);
    const auto description = nodeDescription (e.index);
    e.latencyFrames = periodFrames;
    // With 480 frames at 48000 Hz this is "480/48000", a request for cycles of 10 ms.
    const auto latency = juce::String (periodFrames) + "/" + juce::String (sampleRate);

    auto* props = pw_properties_new (PW_KEY_MEDIA_TYPE, "Audio",
                                     PW_KEY_MEDIA_CLASS, isSource (e.index) ? "Audio/Source" : "Audio/Sink",
                                     PW_KEY_NODE_NAME, name.toRawUTF8(),
                                     PW_KEY_NODE_DESCRIPTION, description.toRawUTF8(),
                                     PW_KEY_MEDIA_NAME, description.toRawUTF8(),
                                     PW_KEY_NODE_LATENCY, latency.toRawUTF8(),
                                     // Like the driver's endpoints they run whether or not a program uses them.
                                     PW_KEY_NODE_ALWAYS_PROCESS, "true",
                                     PW_KEY_NODE_WANT_DRIVER, "true",
                                     PW_KEY_AUDIO_RATE, "48000",
                                     PW_KEY_AUDIO_CHANNELS, "2",
                                     SPA_KEY_AUDIO_POSITION, "FL,FR",
                                     nullptr);
    // The stream takes ownership of props, so they are not freed here.
    e.stream = pw_stream_new (core, name.toRawUTF8(), props);
    if (e.stream == nullptr)
        return false;

    // A refusal on the previous stream must not silence this one.
    e.refused.store (false);
    pw_stream_add_listener (e.stream, &e.hook, &e.events, &e);

    std::uint8_t buffer[1024];
    spa_pod_builder builder {};
    spa_pod_builder_init (&builder, buffer, sizeof (buffer));
    spa_audio_info_raw info {};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = static_cast<std::uint32_t> (sampleRate);
    info.channels = static_cast<std::uint32_t> (channels);
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    // Offers a single fixed format. The pod lies in buffer on the stack, which has to last until
    // the connect call returns.
    const spa_pod* params[1] = { spa_format_audio_raw_build (&builder, SPA_PARAM_EnumFormat, &info) };

    // MAP_BUFFERS gives onProcess a usable data pointer, and RT_PROCESS has it called on the
    // real-time thread instead of the loop's.
    const auto flags = static_cast<pw_stream_flags> (PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    if (pw_stream_connect (e.stream, isSource (e.index) ? PW_DIRECTION_OUTPUT : PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) < 0)
    {
        destroyStream (e);
        return false;
    }
    return true;
}

void PipeWireVirtualDriver::destroyStream (Endpoint& e)
{
    if (e.stream == nullptr)
        return;
    // The node leaves the real-time thread first: removing the listener while that thread is in the
    // stream's process call clears the data the call is made with, and it runs on with none.
    pw_stream_disconnect (e.stream);
    spa_hook_remove (&e.hook);
    pw_stream_destroy (e.stream);
    e.stream = nullptr;
    // Set by hand, because with the listener removed onStateChanged hears no more of this stream.
    e.hasNode.store (false, std::memory_order_release);
}

void PipeWireVirtualDriver::connectionLost()
{
    // The streams go while the core they were made on still exists, and the handler is told only
    // afterwards. wanted is left as it is.
    for (auto& e : endpoints)
        destroyStream (*e);
    if (auto* h = handler.load (std::memory_order_acquire))
        h->endpointsGone();
}

// An endpoint whose stream cannot be made keeps wanted set, so the next reconnection tries it
// again.
void PipeWireVirtualDriver::connectionRestored()
{
    for (auto& e : endpoints)
        if (e->wanted)
            makeStream (*e);
}
} // namespace platform::audio
