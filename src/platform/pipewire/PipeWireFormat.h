#pragma once

#include <spa/param/audio/raw.h>
#include <spa/pod/pod.h>

#include <cstdint>

namespace platform::audio
{
/** Whether a negotiated stream format is raw audio in exactly that sample format, rate and channel
    count: our streams take no other and the server's conversion is never relied on. */
bool isRawAudioFormat (const spa_pod* param, spa_audio_format format, std::uint32_t rate, std::uint32_t channels);
} // namespace platform::audio
