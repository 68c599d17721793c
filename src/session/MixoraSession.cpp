#include "MixoraSession.h"

bool MixoraSession::hasNoChannels() const
{
    for (const auto& c : deviceChannels)
        if (! c.uid.get().hasNoDevice())
            return false;

    for (const auto& c : virtualChannels)
        if (! c.uid.get().hasNoDevice())
            return false;

    return true;
}
