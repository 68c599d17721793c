/*
 * Opens a PCM in the first listed format its hardware takes, then moves whole periods of
 * interleaved frames. open tries the formats through configure; read and write share one loop,
 * transfer. The PCM is opened nonblocking, so a transfer sleeps only in snd_pcm_wait, where the
 * timeout applies. Xruns are counted and recovered inside the loop, while an error that cannot be
 * recovered ends it as gone.
 */
#include "AlsaPcm.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace platform::audio
{
namespace
{
// The sample layouts are little-endian; s24Packed takes three bytes a sample, with no padding
// byte.
snd_pcm_format_t alsaFormat (PcmFormat f)
{
    switch (f)
    {
        case PcmFormat::s24Packed: return SND_PCM_FORMAT_S24_3LE;
        case PcmFormat::s32: return SND_PCM_FORMAT_S32_LE;
        case PcmFormat::s16: return SND_PCM_FORMAT_S16_LE;
    }
    return SND_PCM_FORMAT_S16_LE;
}

// These errors mean the device or its stream is no longer usable, so transfer gives up on them
// instead of trying a recovery.
bool isGoneError (long err)
{
    return err == -ENODEV || err == -EBADFD || err == -ENXIO || err == -EIO;
}

/** Sets the hardware for one format; false when the PCM does not take it. */
bool configure (snd_pcm_t* pcm, snd_pcm_format_t fmt, unsigned rate, unsigned channels, unsigned periodFrames, unsigned periods)
{
    // The parameters start as everything the PCM can do, and each call below narrows them; a call
    // that leaves nothing possible fails and rejects the format.
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca (&hw);
    if (snd_pcm_hw_params_any (pcm, hw) < 0)
        return false;
    if (snd_pcm_hw_params_set_access (pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0
        || snd_pcm_hw_params_set_format (pcm, hw, fmt) < 0
        || snd_pcm_hw_params_set_channels (pcm, hw, channels) < 0
        || snd_pcm_hw_params_set_rate (pcm, hw, rate, 0) < 0)
        return false;

    // The nearest size may differ from the one asked for. Only an exact match is accepted, because
    // transfer counts in periods of periodFrames.
    snd_pcm_uframes_t period = periodFrames;
    int dir = 0;
    if (snd_pcm_hw_params_set_period_size_near (pcm, hw, &period, &dir) < 0 || period != periodFrames)
        return false;
    // The period count may settle on a neighbour of the one asked for, so the buffer size is read
    // back below instead of being computed.
    unsigned count = periods;
    if (snd_pcm_hw_params_set_periods_near (pcm, hw, &count, &dir) < 0)
        return false;
    if (snd_pcm_hw_params (pcm, hw) < 0)
        return false;

    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca (&sw);
    if (snd_pcm_sw_params_current (pcm, sw) < 0)
        return false;
    // A wait wakes once a whole period can be moved, not for every few frames.
    snd_pcm_sw_params_set_avail_min (pcm, sw, periodFrames);
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_hw_params_get_buffer_size (hw, &buffer);
    // Render starts once its queue is full. A capture stream starts on a read that asks for at least
    // the threshold, and ours ask for one period: a threshold of one frame starts it with the first.
    const bool capture = snd_pcm_stream (pcm) == SND_PCM_STREAM_CAPTURE;
    snd_pcm_sw_params_set_start_threshold (pcm, sw, capture ? 1 : buffer);
    return snd_pcm_sw_params (pcm, sw) >= 0;
}
} // namespace

std::unique_ptr<AlsaPcm> AlsaPcm::open (const std::string& name, DataFlow flow, unsigned rate, unsigned channels,
                                        unsigned periodFrames, std::string& error, const std::vector<PcmFormat>& formats)
{
    if (channels == 0 || periodFrames == 0 || rate == 0)
    {
        error = "no channels, period or rate";
        return nullptr;
    }

    // With periods of 480 frames, and if the hardware grants the counts, render queues 960 frames
    // and capture can hold 1920 before it overruns.
    const auto stream = flow == DataFlow::capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
    const unsigned periods = flow == DataFlow::capture ? 4 : 2;
    // The list order is the order of preference. Each format gets a freshly opened PCM, so nothing
    // from a rejected configuration carries over.
    for (const auto f : formats)
    {
        snd_pcm_t* pcm = nullptr;
        // Nonblocking mode makes a busy device fail at once and makes later transfers return
        // -EAGAIN, which transfer turns into a timed wait. A failed open ends the search, as it
        // does not depend on the format.
        const int err = snd_pcm_open (&pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
        if (err < 0)
        {
            error = snd_strerror (err);
            return nullptr;
        }
        // From here the AlsaPcm owns the handle and its destructor closes it.
        if (configure (pcm, alsaFormat (f), rate, channels, periodFrames, periods))
            return std::unique_ptr<AlsaPcm> (new AlsaPcm (pcm, flow, f, rate, channels, periodFrames));
        snd_pcm_close (pcm);
    }
    error = "the PCM takes none of the formats";
    return nullptr;
}

AlsaPcm::AlsaPcm (snd_pcm_t* p, DataFlow f, PcmFormat fmt, unsigned r, unsigned c, unsigned period)
    : PcmStream (fmt, r, c, period), pcm (p), flow (f)
{
}

AlsaPcm::~AlsaPcm()
{
    // Dropping discards what is still queued; closing then does not have to wait for it to play.
    snd_pcm_drop (pcm);
    snd_pcm_close (pcm);
}

// Stops the stream first, whatever state it is in, so that it starts again from an empty buffer.
// The result of the drop does not matter, only that of the prepare.
bool AlsaPcm::prepare()
{
    snd_pcm_drop (pcm);
    return snd_pcm_prepare (pcm) >= 0;
}

void AlsaPcm::drop()
{
    snd_pcm_drop (pcm);
}

AlsaPcm::Transfer AlsaPcm::read (std::uint8_t* bytes, int timeoutMs)
{
    return transfer (bytes, timeoutMs);
}

AlsaPcm::Transfer AlsaPcm::write (const std::uint8_t* bytes, int timeoutMs)
{
    // transfer only reads from the bytes when rendering.
    return transfer (const_cast<std::uint8_t*> (bytes), timeoutMs);
}

AlsaPcm::Transfer AlsaPcm::transfer (std::uint8_t* bytes, int timeoutMs)
{
    // ALSA counts in frames but the buffer in bytes: with 3-byte samples and 2 channels a frame is
    // 6 bytes, so after 100 frames the next transfer starts at byte 600.
    const std::size_t frameBytes = static_cast<std::size_t> (getBytesPerSample()) * getChannels();
    const snd_pcm_uframes_t periodFrames = getPeriodFrames();
    snd_pcm_uframes_t done = 0;
    while (done < periodFrames)
    {
        auto* at = bytes + done * frameBytes;
        const snd_pcm_sframes_t n = flow == DataFlow::capture ? snd_pcm_readi (pcm, at, periodFrames - done)
                                                              : snd_pcm_writei (pcm, at, periodFrames - done);
        if (n > 0)
        {
            done += static_cast<snd_pcm_uframes_t> (n);
            continue;
        }
        if (n == -EAGAIN || n == 0)
        {
            // The timeout bounds each wait, and a later wait in the same period starts it afresh.
            const int w = snd_pcm_wait (pcm, timeoutMs);
            if (w == 0)
                return Transfer::timedOut;
            if (w < 0)
            {
                if (isGoneError (w))
                    return Transfer::gone;
                // An xrun can be seen first by the wait: it counts as much as one seen by a transfer.
                if (w == -EPIPE || w == -ESTRPIPE)
                    xruns.fetch_add (1, std::memory_order_relaxed);
                if (snd_pcm_recover (pcm, w, 1) < 0)
                    return Transfer::gone;
            }
            continue;
        }
        // An xrun or a suspend leaves the stream stopped. After recovery the loop goes on with the
        // frames still to move, keeping those already done.
        if (n == -EPIPE || n == -ESTRPIPE)
        {
            xruns.fetch_add (1, std::memory_order_relaxed);
            if (snd_pcm_recover (pcm, static_cast<int> (n), 1) < 0)
                return Transfer::gone;
            continue;
        }
        return Transfer::gone;
    }
    return Transfer::done;
}
} // namespace platform::audio
