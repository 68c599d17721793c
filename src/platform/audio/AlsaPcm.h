#pragma once

#include "AudioSystem.h"
#include "PcmStream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using snd_pcm_t = struct _snd_pcm;

namespace platform::audio
{
/** One ALSA PCM opened for streaming interleaved samples in one direction, in the first of a list of
    formats that the PCM accepts. Reads and writes wait at most a given time and recover from xruns;
    a PCM whose card went away answers gone. Used by one thread at a time. */
class AlsaPcm final : public PcmStream
{
public:
    /** Opens name ("hw:1,0", or any PCM name the configuration knows) at rate with channels and
        periods of periodFrames; render keeps two periods, capture four. Null when the PCM cannot be
        opened (held by another program, absent) or takes none of the formats; error says why. */
    static std::unique_ptr<AlsaPcm> open (const std::string& name, DataFlow flow, unsigned rate, unsigned channels,
                                          unsigned periodFrames, std::string& error,
                                          const std::vector<PcmFormat>& formats = { PcmFormat::s24Packed, PcmFormat::s32, PcmFormat::s16 });
    ~AlsaPcm() override;

    bool prepare() override;
    void drop() override;
    Transfer read (std::uint8_t* bytes, int timeoutMs) override;
    Transfer write (const std::uint8_t* bytes, int timeoutMs) override;
    /** xruns recovered since opening. */
    std::uint32_t getXruns() const noexcept override { return xruns.load (std::memory_order_relaxed); }

private:
    AlsaPcm (snd_pcm_t* pcm, DataFlow flow, PcmFormat format, unsigned rate, unsigned channels, unsigned periodFrames);
    Transfer transfer (std::uint8_t* bytes, int timeoutMs);

    snd_pcm_t* pcm;
    DataFlow flow;
    std::atomic<std::uint32_t> xruns { 0 };
};
} // namespace platform::audio
