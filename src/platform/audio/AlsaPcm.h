#pragma once

#include "AudioSystem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using snd_pcm_t = struct _snd_pcm;

namespace platform::audio
{
/** The sample formats a streaming device asks a PCM for, best first. */
enum class PcmFormat
{
    s24Packed, // S24_3LE
    s32,       // S32_LE, 24 valid bits in the high bytes
    s16        // S16_LE
};

/** One ALSA PCM opened for streaming interleaved samples in one direction, in the first of a list of
    formats that the PCM accepts. Reads and writes wait at most a given time and recover from xruns;
    a PCM whose card went away answers gone. Used by one thread at a time. */
class AlsaPcm
{
public:
    /** What one read or write did. */
    enum class Transfer
    {
        done,     // the whole period moved
        timedOut, // nothing moved within the wait
        gone      // the card is no longer there
    };

    /** Opens name ("hw:1,0", or any PCM name the configuration knows) at rate with channels and
        periods of periodFrames; render keeps two periods, capture four. Null when the PCM cannot be
        opened (held by another program, absent) or takes none of the formats; error says why. */
    static std::unique_ptr<AlsaPcm> open (const std::string& name, DataFlow flow, unsigned rate, unsigned channels,
                                          unsigned periodFrames, std::string& error,
                                          const std::vector<PcmFormat>& formats = { PcmFormat::s24Packed, PcmFormat::s32, PcmFormat::s16 });
    ~AlsaPcm();

    AlsaPcm (const AlsaPcm&) = delete;
    AlsaPcm& operator= (const AlsaPcm&) = delete;

    PcmFormat getFormat() const noexcept { return format; }
    /** Bytes of one sample in the stream: 3, 4 or 2. */
    unsigned getBytesPerSample() const noexcept;
    unsigned getChannels() const noexcept { return channels; }
    unsigned getRate() const noexcept { return rate; }
    unsigned getPeriodFrames() const noexcept { return periodFrames; }

    /** Gets the stream ready from the start: drops what is queued. False when the card is gone. */
    bool prepare();
    /** Stops at once, dropping what is queued. */
    void drop();

    /** Reads one period of frames into bytes, waiting at most timeoutMs for them. */
    Transfer read (std::uint8_t* bytes, int timeoutMs);
    /** Writes one period of frames from bytes, waiting at most timeoutMs for room. */
    Transfer write (const std::uint8_t* bytes, int timeoutMs);

    /** xruns recovered since opening. */
    std::uint32_t getXruns() const noexcept { return xruns.load (std::memory_order_relaxed); }

private:
    AlsaPcm (snd_pcm_t* pcm, DataFlow flow, PcmFormat format, unsigned rate, unsigned channels, unsigned periodFrames);
    Transfer transfer (std::uint8_t* bytes, int timeoutMs);

    snd_pcm_t* pcm;
    DataFlow flow;
    PcmFormat format;
    unsigned rate, channels, periodFrames;
    std::atomic<std::uint32_t> xruns { 0 };
};
} // namespace platform::audio
