#pragma once

#include "MixerSystem.h"

namespace platform::audio
{
/** Sound-card mixers through alsa-lib's simple mixer on "hw:N". Holds nothing between calls; each open
    card holds its own mixer handle until it is destroyed. */
class AlsaMixerSystem final : public MixerSystem
{
public:
    std::unique_ptr<MixerCard> openCard (int card) override;
};
} // namespace platform::audio
