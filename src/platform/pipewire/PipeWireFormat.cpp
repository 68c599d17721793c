/*
 * Compares a format with the wanted one in steps joined by &&: the null test guards the parsers,
 * and the raw fields are read only once type and subtype say raw audio.
 */
#include "PipeWireFormat.h"

#include <spa/param/audio/format-utils.h>

namespace platform::audio
{
bool isRawAudioFormat (const spa_pod* param, spa_audio_format format, std::uint32_t rate, std::uint32_t channels)
{
    std::uint32_t mediaType = 0, mediaSubtype = 0;
    spa_audio_info_raw info {};
    return param != nullptr && spa_format_parse (param, &mediaType, &mediaSubtype) >= 0 && mediaType == SPA_MEDIA_TYPE_audio
           && mediaSubtype == SPA_MEDIA_SUBTYPE_raw && spa_format_audio_raw_parse (param, &info) >= 0 && info.format == format
           && info.rate == rate && info.channels == channels;
}
} // namespace platform::audio
