/*
 * Moves a card's samples between PipeWire's process callback and a client that works in fixed
 * periods. After open() has connected the stream, a cycle goes through onProcess to processCapture
 * or processRender, which call periodDue; the client answers from inside that call with read() or
 * write() on the staging block. prepare() and drop() pass that block between the owner's thread
 * and the real-time thread by means of the active flag and the inCycle count. A refused format, a
 * stream error and a lost connection all end in the gone flag, which nothing here clears.
 */
#include "PipeWireCardStream.h"
#include "PipeWireFormat.h"

#include <platform/audio/RealtimeScope.h>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace platform::audio
{
// PipeWire keeps pointers to both the hook and the events table, so they must hold one address
// while the listener is attached. The stream owns this struct through a pointer for that reason,
// and the header needs no SPA types.
struct PipeWireCardStream::Hook
{
    spa_hook hook {};
    pw_stream_events events {};

    static void onProcess (void* data);
    static void onParamChanged (void* data, std::uint32_t id, const spa_pod* param);
    static void onStateChanged (void* data, pw_stream_state old, pw_stream_state state, const char* error);
};

namespace
{
void setPositions (spa_audio_info_raw& info, unsigned channels)
{
    if (channels == 1)
    {
        info.position[0] = SPA_AUDIO_CHANNEL_MONO;
        return;
    }
    if (channels == 2)
    {
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        return;
    }
    // A wider card's channels are numbered, never remixed.
    for (unsigned c = 0; c < channels && c < SPA_AUDIO_MAX_CHANNELS; ++c)
        info.position[c] = SPA_AUDIO_CHANNEL_AUX0 + c;
}
} // namespace

// The staging block gets its full size here, so the callback never has to grow it. With 2 channels
// and a period of 480, a frame is 8 bytes: capture takes 3840 bytes, render (480 + 8192) * 8 =
// 69376. The size is computed from frameBytes, which must therefore stay declared before stage in
// the class.
PipeWireCardStream::PipeWireCardStream (std::shared_ptr<PipeWireConnection> c, DataFlow f, unsigned rate, unsigned channels, unsigned period)
    : PcmStream (PcmFormat::s32, rate, channels, period),
      connection (std::move (c)),
      flow (f),
      frameBytes (sizeof (std::int32_t) * channels),
      hook (std::make_unique<Hook>()),
      // Capture gathers one period; render keeps what a cycle left over plus the periods it makes.
      stage (frameBytes * (f == DataFlow::capture ? period : period + maxCycleFrames))
{
}

// Every null return fills error. The period limit of maxCycleFrames bounds the staging block, and
// the channel limit keeps setPositions inside the position array.
std::unique_ptr<PipeWireCardStream> PipeWireCardStream::open (std::shared_ptr<PipeWireConnection> connection, std::uint64_t targetSerial,
                                                              const juce::String& name, const juce::String& description, DataFlow flow,
                                                              unsigned rate, unsigned channels, unsigned periodFrames, std::string& error)
{
    if (connection == nullptr || channels == 0 || channels > SPA_AUDIO_MAX_CHANNELS || periodFrames == 0 || periodFrames > maxCycleFrames
        || rate == 0)
    {
        error = "no server, or no channels, period or rate";
        return nullptr;
    }

    std::unique_ptr<PipeWireCardStream> s (new PipeWireCardStream (connection, flow, rate, channels, periodFrames));
    // Declared after the stream, so on an early return the lock is released first and the stream's
    // destructor can then take it for itself.
    PipeWireConnection::ScopedLock lock (*connection);
    auto* core = connection->getCore();
    if (core == nullptr || ! connection->isConnected())
    {
        error = "the sound server is gone";
        return nullptr;
    }

    // The requested latency is one period written as a fraction of a second, for example 480/48000
    // for 10 ms.
    const auto latency = juce::String (periodFrames) + "/" + juce::String (rate);
    const auto target = juce::String (static_cast<juce::uint64> (targetSerial));
    auto* props = pw_properties_new (PW_KEY_MEDIA_TYPE, "Audio",
                                     PW_KEY_MEDIA_CATEGORY, flow == DataFlow::capture ? "Capture" : "Playback",
                                     PW_KEY_NODE_NAME, name.toRawUTF8(),
                                     PW_KEY_NODE_DESCRIPTION, description.toRawUTF8(),
                                     PW_KEY_MEDIA_NAME, description.toRawUTF8(),
                                     PW_KEY_TARGET_OBJECT, target.toRawUTF8(),
                                     PW_KEY_NODE_LATENCY, latency.toRawUTF8(),
                                     // Our stream belongs to this card: never moved to another one.
                                     PW_KEY_NODE_DONT_RECONNECT, "true",
                                     // The card's channels one to one, as the direct PCM gives them.
                                     "stream.dont-remix", "true",
                                     nullptr);
    s->stream = pw_stream_new (core, name.toRawUTF8(), props);
    if (s->stream == nullptr)
    {
        error = "the server made no stream";
        return nullptr;
    }

    s->hook->events.version = PW_VERSION_STREAM_EVENTS;
    s->hook->events.process = &Hook::onProcess;
    s->hook->events.param_changed = &Hook::onParamChanged;
    s->hook->events.state_changed = &Hook::onStateChanged;
    // The raw pointer handed over here stays valid when the unique_ptr is returned, because only
    // the owner moves and not the object.
    pw_stream_add_listener (s->stream, &s->hook->hook, &s->hook->events, s.get());

    // The format is built inside this local buffer and params points into it, so the buffer must
    // live until pw_stream_connect has returned. Only one format is offered, with rate, channels
    // and sample type all fixed.
    std::uint8_t buffer[1024];
    spa_pod_builder builder {};
    spa_pod_builder_init (&builder, buffer, sizeof (buffer));
    spa_audio_info_raw info {};
    info.format = SPA_AUDIO_FORMAT_S32;
    info.rate = rate;
    info.channels = channels;
    setPositions (info, channels);
    const spa_pod* params[1] = { spa_format_audio_raw_build (&builder, SPA_PARAM_EnumFormat, &info) };

    const auto flags = static_cast<pw_stream_flags> (PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS
                                                     | PW_STREAM_FLAG_DONT_RECONNECT);
    if (pw_stream_connect (s->stream, flow == DataFlow::capture ? PW_DIRECTION_INPUT : PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0)
    {
        error = "the server refused the stream";
        s->destroyStream();
        return nullptr;
    }

    connection->addListener (s.get());
    return s;
}

// Stopping comes first, so no client call is running when the stream goes. After that
// connectionLost can no longer arrive, and the stream is destroyed under the loop lock. If the
// connection was lost earlier, destroyStream finds a null stream and does nothing.
PipeWireCardStream::~PipeWireCardStream()
{
    drop();
    connection->removeListener (this);
    PipeWireConnection::ScopedLock lock (*connection);
    destroyStream();
}

void PipeWireCardStream::destroyStream()
{
    if (stream == nullptr)
        return;
    // With the listener gone first, the destruction reports no state change back to us, which is
    // why streaming is cleared by hand below.
    spa_hook_remove (&hook->hook);
    // Returns once the real-time thread has left the process callback for good.
    pw_stream_destroy (stream);
    stream = nullptr;
    streaming.store (false, std::memory_order_release);
}

void PipeWireCardStream::connectionLost()
{
    gone.store (true, std::memory_order_release);
    destroyStream();
}

// The period client has to be set before this call: onProcess reads periodClient only after it has
// seen active as true, and that store also publishes the emptied staging block. On a stream that
// is gone this returns false.
bool PipeWireCardStream::prepare()
{
    drop();
    // Inactive: the real-time thread leaves the staging block alone.
    stagedFrames = 0;
    active.store (true, std::memory_order_seq_cst);
    return ! isGone();
}

// On return no cycle is using the client or the staging block. Calling this from inside periodDue
// would never return, since the cycle being waited for would be the caller's own.
void PipeWireCardStream::drop()
{
    active.store (false, std::memory_order_seq_cst);
    // A cycle that saw us active may still be in the client; once it leaves, none will enter.
    while (inCycle.load (std::memory_order_seq_cst) != 0)
        std::this_thread::sleep_for (std::chrono::microseconds (100));
}

PcmStream::Transfer PipeWireCardStream::read (std::uint8_t* bytes, int)
{
    const auto period = getPeriodFrames();
    // The timeout is ignored, as waiting here would stall the server's cycle. A second read within
    // the same periodDue call finds the block empty and gets timedOut.
    if (stagedFrames < period)
        return Transfer::timedOut;
    std::memcpy (bytes, stage.data(), period * frameBytes);
    stagedFrames = 0;
    return Transfer::done;
}

PcmStream::Transfer PipeWireCardStream::write (const std::uint8_t* bytes, int)
{
    const auto period = getPeriodFrames();
    // In render at most 8191 frames are staged when a period is asked for, so the first write of a
    // call fits. Further writes in that call are taken until the block is full.
    if ((stagedFrames + period) * frameBytes > stage.size())
        return Transfer::timedOut;
    std::memcpy (stage.data() + stagedFrames * frameBytes, bytes, period * frameBytes);
    stagedFrames += period;
    return Transfer::done;
}

// Turns a frame position within the cycle into 100 ns ticks on the stream clock. At 48000 Hz,
// frame 480 lies 10,000,000 ns after the cycle start, which adds 100,000 ticks. Multiplying before
// dividing keeps the fraction of a frame's duration.
std::int64_t PipeWireCardStream::ticksAt (std::int64_t cycleNs, std::uint32_t framesIntoCycle) const noexcept
{
    const auto ns = cycleNs + static_cast<std::int64_t> (framesIntoCycle) * 1'000'000'000 / static_cast<std::int64_t> (getRate());
    return ns / 100;
}

// Cycle and period sizes need not match; a partly gathered period waits for the next cycle. With a
// period of 480 and cycles of 1024 frames, the first cycle calls the client at frames 480 and 960
// and keeps 64; the next completes its first period at frame 416. The time passed on is that of
// the period's end.
void PipeWireCardStream::processCapture (void* data, std::uint32_t frames, std::int64_t cycleNs, PeriodClient* client) noexcept
{
    const auto period = getPeriodFrames();
    const auto* from = static_cast<const std::uint8_t*> (data);
    std::uint32_t done = 0;
    while (done < frames)
    {
        const auto n = std::min (frames - done, period - stagedFrames);
        std::memcpy (stage.data() + stagedFrames * frameBytes, from + done * frameBytes, n * frameBytes);
        stagedFrames += n;
        done += n;
        if (stagedFrames == period)
        {
            client->periodDue (ticksAt (cycleNs, done));
            stagedFrames = 0; // taken, or dropped by a client that did not read it
        }
    }
}

// Periods are requested until the cycle is covered, and the surplus is kept for the next one. With
// a period of 480 and a cycle of 1024, the client is called for frames 0, 480 and 960, making 1440
// frames, of which 416 stay. The next cycle then first asks for the period starting at frame 416.
void PipeWireCardStream::processRender (void* data, std::uint32_t frames, std::int64_t cycleNs, PeriodClient* client) noexcept
{
    auto* to = static_cast<std::uint8_t*> (data);
    const auto wanted = std::min (frames, maxCycleFrames);
    while (stagedFrames < wanted)
    {
        const auto before = stagedFrames;
        client->periodDue (ticksAt (cycleNs, before));
        if (stagedFrames == before)
            break; // the client made nothing: the card has gone
    }

    const auto n = std::min (stagedFrames, wanted);
    std::memcpy (to, stage.data(), n * frameBytes);
    // The source and destination can overlap when more is left over than was played, hence
    // memmove.
    std::memmove (stage.data(), stage.data() + n * frameBytes, (stagedFrames - n) * frameBytes);
    stagedFrames -= n;
    if (n < frames)
    {
        std::memset (to + n * frameBytes, 0, (frames - n) * frameBytes);
        xruns.fetch_add (1, std::memory_order_relaxed);
    }
}

// The server's real-time thread: the stream's buffer, the staging block and the period client only.
void PipeWireCardStream::Hook::onProcess (void* data)
{
    const RealtimeScope realtime;
    auto* s = static_cast<PipeWireCardStream*> (data);
    pw_buffer* b = pw_stream_dequeue_buffer (s->stream);
    if (b == nullptr)
        return;

    // Counted before the active check, so the number rises even while the stream is stopped.
    s->cycles.fetch_add (1, std::memory_order_relaxed);
    // The count goes up before active is read, while drop() clears active before reading the
    // count. With sequentially consistent order at least one side sees the other: either this
    // cycle gets no client, or drop() waits for it. Swapping the two lines, or weakening their
    // order, would lose that.
    s->inCycle.fetch_add (1, std::memory_order_seq_cst);
    auto* client = s->active.load (std::memory_order_seq_cst) && ! s->refused.load (std::memory_order_relaxed) ? s->periodClient : nullptr;

    pw_time time {};
    pw_stream_get_time_n (s->stream, &time, sizeof (time));

    spa_data& d = b->buffer->datas[0];
    const auto stride = static_cast<std::uint32_t> (s->frameBytes);
    if (s->flow == DataFlow::capture)
    {
        if (client != nullptr && d.data != nullptr && d.chunk != nullptr)
        {
            // The offset is clamped first so that the subtraction below cannot wrap around.
            // Dividing the size by the stride then drops an incomplete last frame.
            const auto offset = std::min (d.chunk->offset, d.maxsize);
            const auto size = std::min (d.chunk->size, d.maxsize - offset);
            s->processCapture (static_cast<std::uint8_t*> (d.data) + offset, size / stride, time.now, client);
        }
    }
    else if (d.data != nullptr)
    {
        const auto room = d.maxsize / stride;
        // When the server names no amount, one period is given, or less if the buffer is smaller.
        const auto frames = b->requested > 0 ? static_cast<std::uint32_t> (std::min<std::uint64_t> (b->requested, room))
                                             : std::min (room, s->getPeriodFrames());
        // Without a client the buffer still goes back full, with silence, and this does not count
        // as an xrun.
        if (client != nullptr)
            s->processRender (d.data, frames, time.now, client);
        else
            std::memset (d.data, 0, frames * stride);
        d.chunk->offset = 0;
        d.chunk->stride = static_cast<std::int32_t> (stride);
        d.chunk->size = frames * stride;
    }

    // From here drop() may return and the owner's thread may take the staging block, so nothing
    // below may touch that block or the client.
    s->inCycle.fetch_sub (1, std::memory_order_seq_cst);
    pw_stream_queue_buffer (s->stream, b);
}

void PipeWireCardStream::Hook::onParamChanged (void* data, std::uint32_t id, const spa_pod* param)
{
    auto* s = static_cast<PipeWireCardStream*> (data);
    if (param == nullptr || id != SPA_PARAM_Format)
        return;

    // The device's buffers are in our one format: anything else is refused, never converted here.
    const bool ours = isRawAudioFormat (param, SPA_AUDIO_FORMAT_S32, s->getRate(), s->getChannels());
    // The refusal takes effect from the next cycle's client check, and gone tells the owner's
    // thread.
    s->refused.store (! ours, std::memory_order_relaxed);
    if (! ours)
    {
        s->gone.store (true, std::memory_order_release);
        pw_stream_set_error (s->stream, -EINVAL, "only the card's own rate and channels in 32-bit samples");
    }
}

void PipeWireCardStream::Hook::onStateChanged (void* data, pw_stream_state old, pw_stream_state state, const char*)
{
    auto* s = static_cast<PipeWireCardStream*> (data);
    s->streaming.store (state == PW_STREAM_STATE_STREAMING, std::memory_order_release);
    // An error, or a connected stream dropped by the server (its node went away): the card is gone.
    if (state == PW_STREAM_STATE_ERROR || (state == PW_STREAM_STATE_UNCONNECTED && old != PW_STREAM_STATE_UNCONNECTED))
        s->gone.store (true, std::memory_order_release);
}
} // namespace platform::audio
