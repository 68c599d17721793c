#pragma once

#include "MixerCard.h"

#include <memory>

namespace platform::audio
{
/** The computer's sound-card mixers, opened by card number. */
class MixerSystem
{
public:
    virtual ~MixerSystem() = default;

    /** Opens the mixer of card n with its simple elements loaded; nullptr when it cannot be opened. */
    virtual std::unique_ptr<MixerCard> openCard (int card) = 0;
};
} // namespace platform::audio
