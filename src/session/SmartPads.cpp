#include "SmartPads.h"

SmartPad& SmartPads::getPad (int index)
{
    static SmartPad defaultPad;

    if (index < 0 || index >= numPads)
        return defaultPad;

    return pads[static_cast<std::size_t> (index)];
}
