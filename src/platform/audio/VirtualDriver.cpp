/*
 * Sits out the timeout on an event that nothing signals, then reports no event.
 */
#include "VirtualDriver.h"

namespace platform::audio
{
int NoVirtualDriver::waitForEndpointOrCycle (int timeoutMs)
{
    never.wait (timeoutMs);
    return -1;
}

bool NoVirtualDriver::waitForTick (int timeoutMs)
{
    never.wait (timeoutMs);
    return false;
}
} // namespace platform::audio
