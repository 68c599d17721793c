// An ALSA I/O plugin that stands in for a sound card in tests: it runs at the rate's real pace, plays
// into a file of bounded size (or nowhere), records a counting pattern, and can be told through a
// control file to cause one xrun or to behave as a card that was unplugged.
//
//   pcm.name { type mixora_fault [file "out.raw"] [limit BYTES] [control "name.control"] }
//   pcm_type.mixora_fault { lib "<this library>" }
//
// Like a kernel card, a capture stream starts only on a read of at least its start threshold; the
// reads here are taken to be of one period, so a threshold above the period never starts it.
//
// The control file holds "<serial> xrun" (an xrun at the next position update), "<serial> xrun-wait"
// (one at the next wake-up) or "<serial> gone"; each new serial acts once.

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>

namespace
{
struct FaultPcm
{
    snd_pcm_ioplug_t io {};
    std::string controlPath;
    int timer = -1;
    int out = -1;
    long long limit = 0;
    long long written = 0;

    bool running = false;
    snd_pcm_uframes_t startThreshold = 1;
    std::int64_t startedNs = 0;
    std::uint64_t creditedFrames = 0; // frames the clock has allowed since the start
    std::uint64_t position = 0;       // frames the card has moved since the start
    std::uint64_t patternFrame = 0;   // next frame of the capture pattern

    long lastSerial = 0;
    bool xrunAtPointer = false; // the next position update reports an xrun
    bool xrunInWait = false;    // the next wake-up reports one
    bool gone = false;
};

std::int64_t nowNs()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t> (t.tv_sec) * 1000000000 + t.tv_nsec;
}

FaultPcm& self (snd_pcm_ioplug_t* io)
{
    return *static_cast<FaultPcm*> (io->private_data);
}

void readControl (FaultPcm& p)
{
    if (p.controlPath.empty())
        return;
    const int fd = ::open (p.controlPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char text[64] = {};
    const auto n = ::read (fd, text, sizeof (text) - 1);
    ::close (fd);
    if (n <= 0)
        return;

    long serial = 0;
    char word[16] = {};
    if (std::sscanf (text, "%ld %15s", &serial, word) != 2 || serial <= p.lastSerial)
        return;
    p.lastSerial = serial;
    if (std::strcmp (word, "xrun") == 0)
        p.xrunAtPointer = true;
    else if (std::strcmp (word, "xrun-wait") == 0)
        p.xrunInWait = true;
    else if (std::strcmp (word, "gone") == 0)
        p.gone = true;
}

void goneNow (FaultPcm& p)
{
    snd_pcm_ioplug_set_state (&p.io, SND_PCM_STATE_DISCONNECTED);
}

int startCallback (snd_pcm_ioplug_t* io)
{
    auto& p = self (io);
    if (p.gone)
        return -ENODEV;
    // The stream is started as far as the library knows, but the card never moves.
    if (io->stream == SND_PCM_STREAM_CAPTURE && p.startThreshold > io->period_size)
        return 0;
    p.running = true;
    p.startedNs = nowNs();
    p.creditedFrames = 0;

    const long periodNs = static_cast<long> (1000000000.0 * static_cast<double> (io->period_size) / io->rate);
    itimerspec every {};
    every.it_interval.tv_nsec = every.it_value.tv_nsec = std::max (periodNs, 100000L);
    timerfd_settime (p.timer, 0, &every, nullptr);
    return 0;
}

int stopCallback (snd_pcm_ioplug_t* io)
{
    auto& p = self (io);
    p.running = false;
    itimerspec never {};
    timerfd_settime (p.timer, 0, &never, nullptr);
    return 0;
}

int prepareCallback (snd_pcm_ioplug_t* io)
{
    auto& p = self (io);
    readControl (p);
    if (p.gone)
        return -ENODEV;
    stopCallback (io);
    p.position = 0;
    p.xrunAtPointer = p.xrunInWait = false;
    return 0;
}

snd_pcm_sframes_t pointerCallback (snd_pcm_ioplug_t* io)
{
    auto& p = self (io);
    readControl (p);
    if (p.gone)
    {
        // A card that went away keeps its position; the state says the rest.
        goneNow (p);
        return static_cast<snd_pcm_sframes_t> (p.position % io->buffer_size);
    }
    if (p.xrunAtPointer)
    {
        p.xrunAtPointer = false;
        return -EPIPE;
    }

    // A wake-up that is to report an xrun must come: the card holds still until the application
    // has drained it and waits, however far behind a loaded machine lets the application fall.
    if (p.running && ! p.xrunInWait)
    {
        const auto due = static_cast<std::uint64_t> (static_cast<double> (nowNs() - p.startedNs) * io->rate / 1e9);
        const auto elapsed = due - std::min (due, p.creditedFrames);
        p.creditedFrames = due;

        // The card moves no further than the application lets it (it stalls instead of an xrun), and
        // less than a whole buffer per call so the ring position stays unambiguous.
        const auto queued = io->stream == SND_PCM_STREAM_PLAYBACK ? io->appl_ptr - io->hw_ptr
                                                                 : io->buffer_size - (io->hw_ptr - io->appl_ptr);
        p.position += std::min<std::uint64_t> ({ elapsed, queued, io->buffer_size - 1 });
    }
    return static_cast<snd_pcm_sframes_t> (p.position % io->buffer_size);
}

unsigned bytesPerSample (snd_pcm_format_t format)
{
    return format == SND_PCM_FORMAT_S24_3LE ? 3u : format == SND_PCM_FORMAT_S32_LE ? 4u : 2u;
}

snd_pcm_sframes_t transferCallback (snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                                    snd_pcm_uframes_t size)
{
    auto& p = self (io);
    if (p.gone)
    {
        goneNow (p);
        return -ENODEV;
    }

    const unsigned width = bytesPerSample (io->format);
    const std::size_t frameBytes = static_cast<std::size_t> (width) * io->channels;
    auto* bytes = static_cast<std::uint8_t*> (areas[0].addr) + (areas[0].first + offset * areas[0].step) / 8;

    if (io->stream == SND_PCM_STREAM_PLAYBACK)
    {
        if (p.out >= 0 && p.written < p.limit)
        {
            const auto n = std::min<long long> (static_cast<long long> (size * frameBytes), p.limit - p.written);
            if (::write (p.out, bytes, static_cast<std::size_t> (n)) == n)
                p.written += n;
        }
        return static_cast<snd_pcm_sframes_t> (size);
    }

    // Capture: frame n holds n + 1 on channel 0 and its negation on the others, counted in units of
    // 1/32768 whatever the width, so each format's floats are exact.
    for (snd_pcm_uframes_t f = 0; f < size; ++f, ++p.patternFrame)
    {
        const auto unit = static_cast<std::int32_t> (p.patternFrame % 30000 + 1);
        for (unsigned c = 0; c < io->channels; ++c)
        {
            const std::int32_t v = c == 0 ? unit : -unit;
            const auto wide = static_cast<std::uint32_t> (v) << (8 * (width - 2));
            for (unsigned b = 0; b < width; ++b)
                *bytes++ = static_cast<std::uint8_t> (wide >> (8 * b));
        }
    }
    return static_cast<snd_pcm_sframes_t> (size);
}

int pollRevents (snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents)
{
    auto& p = self (io);
    std::uint64_t ticks = 0;
    if (nfds > 0 && (pfd[0].revents & POLLIN) != 0 && ::read (p.timer, &ticks, sizeof (ticks)) < 0)
        ticks = 0;

    // What the card noticed while the application waited is said the way a card says it: an error
    // event, and the state tells which.
    readControl (p);
    if (p.gone)
    {
        goneNow (p);
        *revents = POLLERR;
        return 0;
    }
    if (p.xrunInWait)
    {
        p.xrunInWait = false;
        snd_pcm_ioplug_set_state (io, SND_PCM_STATE_XRUN);
        *revents = POLLERR;
        return 0;
    }
    *revents = (nfds > 0 && pfd[0].revents != 0) ? static_cast<unsigned short> (io->stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN) : 0;
    return 0;
}

int swParamsCallback (snd_pcm_ioplug_t* io, snd_pcm_sw_params_t* params)
{
    snd_pcm_uframes_t threshold = 1;
    if (snd_pcm_sw_params_get_start_threshold (params, &threshold) >= 0)
        self (io).startThreshold = threshold;
    return 0;
}

int closeCallback (snd_pcm_ioplug_t* io)
{
    auto* p = static_cast<FaultPcm*> (io->private_data);
    if (p->timer >= 0)
        ::close (p->timer);
    if (p->out >= 0)
        ::close (p->out);
    delete p;
    return 0;
}

const snd_pcm_ioplug_callback_t callbacks = [] {
    snd_pcm_ioplug_callback_t c {};
    c.start = startCallback;
    c.stop = stopCallback;
    c.pointer = pointerCallback;
    c.transfer = transferCallback;
    c.close = closeCallback;
    c.prepare = prepareCallback;
    c.poll_revents = pollRevents;
    c.sw_params = swParamsCallback;
    return c;
}();

int setConstraints (snd_pcm_ioplug_t* io)
{
    static const unsigned accesses[] = { SND_PCM_ACCESS_RW_INTERLEAVED };
    static const unsigned formats[] = { SND_PCM_FORMAT_S24_3LE, SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S16_LE };
    int err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_ACCESS, 1, accesses);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_list (io, SND_PCM_IOPLUG_HW_FORMAT, 3, formats);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 32);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 16, 1 << 20);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax (io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    return err;
}
} // namespace

extern "C" {
SND_PCM_PLUGIN_DEFINE_FUNC (mixora_fault)
{
    (void) root;
    std::string file, control;
    long long limit = 16 << 20;

    snd_config_iterator_t i, next;
    snd_config_for_each (i, next, conf)
    {
        snd_config_t* n = snd_config_iterator_entry (i);
        const char* id = nullptr;
        if (snd_config_get_id (n, &id) < 0)
            continue;
        const char* text = nullptr;
        long number = 0;
        if (std::strcmp (id, "comment") == 0 || std::strcmp (id, "type") == 0 || std::strcmp (id, "hint") == 0)
            continue;
        if (std::strcmp (id, "file") == 0 && snd_config_get_string (n, &text) >= 0)
            file = text;
        else if (std::strcmp (id, "control") == 0 && snd_config_get_string (n, &text) >= 0)
            control = text;
        else if (std::strcmp (id, "limit") == 0 && snd_config_get_integer (n, &number) >= 0)
            limit = number;
        else
        {
            SNDERR ("Unknown field %s", id);
            return -EINVAL;
        }
    }

    auto* p = new FaultPcm();
    p->controlPath = control;
    p->limit = limit;
    p->timer = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (! file.empty() && stream == SND_PCM_STREAM_PLAYBACK)
        p->out = ::open (file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (p->timer < 0 || (! file.empty() && stream == SND_PCM_STREAM_PLAYBACK && p->out < 0))
    {
        const int err = -errno;
        if (p->timer >= 0)
            ::close (p->timer);
        delete p;
        return err;
    }

    p->io.version = SND_PCM_IOPLUG_VERSION;
    p->io.name = "Mixora test card";
    p->io.callback = &callbacks;
    p->io.private_data = p;
    p->io.poll_fd = p->timer;
    p->io.poll_events = POLLIN;
    p->io.mmap_rw = 0;

    int err = snd_pcm_ioplug_create (&p->io, name, stream, mode);
    if (err < 0)
    {
        ::close (p->timer);
        if (p->out >= 0)
            ::close (p->out);
        delete p;
        return err;
    }
    err = setConstraints (&p->io);
    if (err < 0)
    {
        snd_pcm_ioplug_delete (&p->io);
        return err;
    }
    *pcmp = p->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL (mixora_fault)
}
