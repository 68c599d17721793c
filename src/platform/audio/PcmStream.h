#pragma once

#include <cstdint>

namespace platform::audio
{
/** The sample formats a streaming device asks a PCM for, best first. */
enum class PcmFormat
{
    s24Packed, // S24_3LE
    s32,       // S32_LE, 24 valid bits in the high bytes
    s16        // S16_LE
};

/** One sound card's PCM in one direction as a streaming device drives it: interleaved samples in one
    format, moved one period at a time. Most streams block in read and write and are driven by the
    device's worker; a self-clocked stream (a card the sound server holds) has cycles of its own and
    asks its period client to move each period from within them, never blocking. */
class PcmStream
{
public:
    /** What one read or write did. */
    enum class Transfer
    {
        done,     // the whole period moved
        timedOut, // nothing moved within the wait
        gone      // the card is no longer there
    };

    /** Called by a self-clocked stream on its own real-time thread, once for each period it can move,
        with the period's time in 10 MHz ticks of the stream's clock. */
    class PeriodClient
    {
    public:
        virtual ~PeriodClient() = default;
        virtual void periodDue (std::int64_t ticks) noexcept = 0;
    };

    PcmStream (PcmFormat f, unsigned sampleRate, unsigned numChannels, unsigned framesPerPeriod) noexcept
        : streamFormat (f), streamRate (sampleRate), streamChannels (numChannels), streamPeriodFrames (framesPerPeriod)
    {
    }
    virtual ~PcmStream() = default;

    PcmStream (const PcmStream&) = delete;
    PcmStream& operator= (const PcmStream&) = delete;

    PcmFormat getFormat() const noexcept { return streamFormat; }
    /** Bytes of one sample in the stream: 3, 4 or 2. */
    unsigned getBytesPerSample() const noexcept { return streamFormat == PcmFormat::s24Packed ? 3u : streamFormat == PcmFormat::s32 ? 4u : 2u; }
    unsigned getChannels() const noexcept { return streamChannels; }
    unsigned getRate() const noexcept { return streamRate; }
    unsigned getPeriodFrames() const noexcept { return streamPeriodFrames; }

    /** Gets the stream ready from the start: drops what is queued; a self-clocked stream starts
        calling its period client. False when the card is gone. */
    virtual bool prepare() = 0;
    /** Stops at once, dropping what is queued; a self-clocked stream has left its period client for
        good when this returns. */
    virtual void drop() = 0;

    /** Reads one period of frames into bytes, waiting at most timeoutMs for them. */
    virtual Transfer read (std::uint8_t* bytes, int timeoutMs) = 0;
    /** Writes one period of frames from bytes, waiting at most timeoutMs for room. */
    virtual Transfer write (const std::uint8_t* bytes, int timeoutMs) = 0;

    /** xruns (or, on a self-clocked stream, cycles it could not serve in full) since opening. */
    virtual std::uint32_t getXruns() const noexcept = 0;

    /** True when the stream runs its period client itself; read and write then never wait. */
    virtual bool isSelfClocked() const noexcept { return false; }
    /** The client of a self-clocked stream; set before prepare. */
    virtual void setPeriodClient (PeriodClient*) noexcept {}
    /** True once the card went away outside a read or write (the server lost it or its node). */
    virtual bool isGone() const noexcept { return false; }

private:
    PcmFormat streamFormat;
    unsigned streamRate, streamChannels, streamPeriodFrames;
};
} // namespace platform::audio
