#pragma once

#include "SmartPads.h"

#include <devices/BaseSessionInfo.h>

/** The application's smart pads, owned by the engine. `sessionUid` says who plays them: the invalid
    uid while this program does (local pads), a console's uid while that console does. The pads start
    with the palette's colours in turn. Message thread only. */
class MixoraSmartPads : public SmartPads
{
public:
    MixoraSmartPads();

    LocalProperty<BaseSessionInfo::UID> sessionUid;

private:
    void updatePalette();

    sigslot::scoped_connection sessionUidConnection;
};
